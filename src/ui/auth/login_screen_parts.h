/*
 * Gathers the text controllers behind the sign-in and registration inputs in one struct, so that
 * they are created together for one owner.
 */
#pragma once

// What the two halves of LoginScreen (flow logic, views) share.

#include "ui/auth/login_screen.h"
#include "ui/auth/text_controller.h"

struct LoginScreen::Controllers {
  // Every controller is given the same owner. The struct has no destructor of its own and deletes
  // none of them, so destroying it does not end their lives.
  explicit Controllers(QObject* owner)
      : identifier(new TextController(owner)),
        password(new TextController(owner)),
        confirmPassword(new TextController(owner)),
        code(new TextController(owner)),
        username(new TextController(owner)),
        firstName(new TextController(owner)),
        lastName(new TextController(owner)),
        instagram(new TextController(owner)),
        telegram(new TextController(owner)),
        whatsapp(new TextController(owner)),
        otherContacts(new TextController(owner)) {}

  TextController* identifier;
  TextController* password;
  TextController* confirmPassword;
  TextController* code;
  TextController* username;
  TextController* firstName;
  TextController* lastName;
  TextController* instagram;
  TextController* telegram;
  TextController* whatsapp;
  TextController* otherContacts;
};
