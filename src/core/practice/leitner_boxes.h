#pragma once

// The two box tables of the practice screens, kept apart on purpose: a
// review session and the review card name a box by its level and interval
// and colour it from one palette; the practice tabs (Today, insights, decks)
// call boxes "Box 1" ... "Mastered" and colour them from another, grey for
// a box drawn without cards. Colours are 0xAARRGGBB, as LabelColors gives
// them.

#include <QString>
#include <QtGlobal>

namespace practice {

// "Level 1 (1 day)" ... "Mastered (30 days)"; any other number "Unknown".
QString _getBucketName(int box);
// The session and review card colour of a box; grey for any other number.
quint32 _getBucketColor(int box);

inline constexpr quint32 kEmptyBoxColor = 0xFF9E9E9E;

// "Box 1" ... "Box 4", "Mastered" for box 5.
QString practiceBoxName(int box);
// The practice tabs' colour of a box; grey when it has no cards (and for a
// number outside 1 to 5).
quint32 practiceBoxColor(int box, bool hasCards = true);

}  // namespace practice
