#pragma once

// The phase of shadowing practice: a take being recorded while the video
// plays the line, nothing running (also outside practice), or the line
// replayed from the video.
enum class ShadowingPhase { recording, review, replayingOriginal };
