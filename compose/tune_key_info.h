// The tempo and key a tune analysis reads from a MIDI tune: the analyzer
// fills it and a conversion material keeps it with the song it was read
// from.
#pragma once

// What the analysis reads from the tune's first all-meta track.
struct TuneKeyInfo {
    int keyFlag = 0;  // 1 when the tune has a key signature
    int mode = 0;     // 1 major, 0 minor or no key
    int tempo = 0;    // quarter notes a minute; 0 when none was read
};
