// Terminal input to PC keyboard scan codes (set 1): make code, then break
// code (make | 80h), E0h-prefixed for the extended keys. Pure: no I/O.
//
// Keys are known by position: a letter of the Russian layout gives the scan
// code of the Latin key it shares, a shifted character that of its unshifted
// key. No Shift make or break is sent around shifted characters (under the
// kitty keyboard protocol the Shift keys report themselves). Characters that
// both layouts have on different keys go by the layout of the last letter
// seen. Under the kitty protocol a press gives the make code, a repeat the
// make code again and a release the break code; everything else gives make
// and break at once.
#pragma once

#include <array>
#include <cstdint>
#include <cstddef>
#include <vector>

namespace terminal::term {

// Answers of the terminal to the machine's questions, taken out of the input.
struct Replies {
    int keyboardFlags = -1;         // the last CSI ? flags u answer, -1 none
    bool deviceAttributes = false;  // a primary device attributes answer (CSI ? ... c)
};

// Keys whose Ctrl form the terminal driver would turn into a signal; the
// decoder also sends their scan codes.
enum SignalKey : unsigned {
    kCtrlC = 1,          // interrupt
    kCtrlBackslash = 2,  // quit
    kCtrlZ = 4,          // suspend
};

class KeyDecoder {
public:
    // Bytes as read from the terminal, split anywhere. Appends the scan-code
    // bytes of every complete key to `scan`.
    void feed(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& scan);
    // True while the decoder holds a lone Esc or an unfinished sequence that
    // a short silence (25-50 ms) should settle.
    bool pending() const;
    // The silence came: a held lone Esc is the Esc key; an unfinished
    // sequence is dropped or settled as the keys it began with. A control
    // string (OSC, DCS, APC, PM, SOS) is not ended by a silence: it is
    // skipped up to its terminator, or until an Esc, CAN or SUB breaks it off.
    void flush(std::vector<std::uint8_t>& scan);
    // After the terminal confirmed the kitty keyboard protocol (flags 15).
    void setKittyProtocol(bool on);

    // The answers seen since the last call.
    Replies takeReplies();
    // The SignalKey bits of the Ctrl keys pressed since the last call.
    unsigned takeSignalKeys();

private:
    enum class State : std::uint8_t {
        Ground, Escape, Csi, CsiSkip, Ss3, LinuxFunction, Mouse, Utf8,
        ControlString,        // OSC, DCS, APC, PM or SOS: skipped up to its end
        ControlStringEscape,  // ESC inside one: its end, ST when \ follows
    };
    // Longer escape sequences are dropped; no key or answer comes near.
    static constexpr std::size_t kMaxSequence = 64;

    // One method for each state, given the next byte.
    void ground(std::uint8_t b, std::vector<std::uint8_t>& scan);
    void escape(std::uint8_t b, std::vector<std::uint8_t>& scan);
    void csi(std::uint8_t b, std::vector<std::uint8_t>& scan);
    void csiSkip(std::uint8_t b, std::vector<std::uint8_t>& scan);
    void ss3(std::uint8_t b, std::vector<std::uint8_t>& scan);
    void linuxFunction(std::uint8_t b, std::vector<std::uint8_t>& scan);
    void controlString(std::uint8_t b, std::vector<std::uint8_t>& scan);
    void utf8(std::uint8_t b, std::vector<std::uint8_t>& scan);
    void brokenOff(std::uint8_t b, std::vector<std::uint8_t>& scan);
    void collect(std::uint8_t b);

    void character(char32_t c, std::vector<std::uint8_t>& scan);
    void dispatchCsi(std::uint8_t final, std::vector<std::uint8_t>& scan);
    void kittyKey(int code, int base, int mods, int event, std::vector<std::uint8_t>& scan);
    // A key event: `event` 1 press, 2 repeat, 3 release; `reported` when it
    // came as a kitty event rather than as text or a legacy sequence.
    void key(int code, int event, bool reported, std::vector<std::uint8_t>& scan);

    State state_ = State::Ground;
    std::array<std::uint8_t, kMaxSequence> seq_{};  // the sequence's bytes, or a character's UTF-8
    std::size_t seqLen_ = 0;
    int mouseLeft_ = 0;
    std::uint8_t stringIntroducer_ = 0;  // P, ], _, ^ or X
    bool stringBody_ = false;            // a byte of the string came after it
    bool russian_ = false;
    bool kitty_ = false;
    Replies replies_;
    unsigned signals_ = 0;
};

}  // namespace terminal::term
