#pragma once

// A real number written as the service's other clients write a double: a
// whole number keeps one decimal place ("12.0"), any other value is the
// shortest fixed-point text that reads back as exactly that value ("0.1",
// "3600.25"), never with an exponent.

#include <QString>

QString decimalText(double value);
