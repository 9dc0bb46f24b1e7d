// Terminal input to PC keyboard scan codes (set 1): make code, then break
// code (make | 80h), E0h-prefixed for the extended keys. Pure: no I/O.
#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

namespace term {

class KeyDecoder {
public:
    // Bytes as read from the terminal, split anywhere. Appends the scan-code
    // bytes of every complete key to `scan`.
    void feed(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& scan);
    // True while the decoder holds a lone Esc or an unfinished sequence that
    // a short silence (25-50 ms) should settle.
    bool pending() const;
    // The silence came: a held lone Esc is the Esc key; an unfinished
    // sequence is dropped or settled as the keys it began with.
    void flush(std::vector<std::uint8_t>& scan);
    // After the terminal confirmed the kitty keyboard protocol (flags 15).
    void setKittyProtocol(bool on);

private:
    // The implementation's own bounded state goes here.
};

}  // namespace term
