// Terminal bytes -> scan codes. The same bytes, fed whole and fed in pieces
// cut where the fuzzer says, must give the same keys; with silences (flush)
// at chosen points the output must still be a well-formed scan-code stream.
// Any crash, sanitizer report or broken stream is a finding.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "machines/terminal/term/keys.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const char* what, const Bytes& scan, std::size_t at) {
    std::fprintf(stderr, "%s at scan byte %zu:", what, at);
    for (std::size_t i = at < 8 ? 0 : at - 8; i < scan.size() && i < at + 8; ++i) std::fprintf(stderr, " %02X", scan[i]);
    std::fprintf(stderr, "\n");
    std::abort();
}

const Bytes kPause = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
const Bytes kPrintScreen = {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA};

bool startsWith(const Bytes& scan, std::size_t at, const Bytes& what) {
    if (scan.size() - at < what.size()) return false;
    for (std::size_t i = 0; i < what.size(); ++i)
        if (scan[at + i] != what[i]) return false;
    return true;
}

// One code: E0h and a code, or a lone code; neither E0h nor E1h in code
// position, and never code 00h. Returns the code with kExtended, or -1.
constexpr int kExtended = 0x100;
int code(const Bytes& scan, std::size_t& at) {
    int prefix = 0;
    if (scan[at] == 0xE0) {
        prefix = kExtended;
        if (++at == scan.size()) return -1;
    }
    const std::uint8_t c = scan[at++];
    if (c == 0xE0 || c == 0xE1 || (c & 0x7F) == 0) return -1;
    return prefix | c;
}

// Without the kitty protocol every key is a make at once followed by its
// break. Under it, makes (press and repeat) and breaks come singly.
void checkStream(const Bytes& scan, bool kitty) {
    std::size_t at = 0;
    while (at < scan.size()) {
        const std::size_t start = at;
        if (startsWith(scan, at, kPause)) {
            at += kPause.size();
            continue;
        }
        if (!kitty && startsWith(scan, at, kPrintScreen)) {
            at += kPrintScreen.size();
            continue;
        }
        const int make = code(scan, at);
        if (make < 0) fail("malformed code", scan, start);
        if (kitty) continue;
        if (make & 0x80) fail("break without its make", scan, start);
        if (at == scan.size()) fail("make without its break", scan, start);
        const int brk = code(scan, at);
        if (brk != (make | 0x80)) fail("make not followed by its break", scan, start);
    }
}

void feed(terminal::term::KeyDecoder& d, const std::uint8_t* data, std::size_t size, Bytes& scan) {
    d.feed(data, size, scan);
    d.takeReplies();
    d.takeSignalKeys();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const bool kitty = in.ConsumeBool();
    // Cut points and silences come first so that the bytes keep their shape.
    const std::size_t pieces = in.ConsumeIntegralInRange<std::size_t>(0, 64);
    std::vector<std::size_t> cuts;
    std::vector<bool> silences;
    for (std::size_t i = 0; i < pieces; ++i) {
        cuts.push_back(in.ConsumeIntegralInRange<std::size_t>(0, 255));
        silences.push_back(in.ConsumeBool());
    }
    const std::vector<std::uint8_t> bytes = in.ConsumeRemainingBytes<std::uint8_t>();

    terminal::term::KeyDecoder whole;
    whole.setKittyProtocol(kitty);
    Bytes wholeScan;
    feed(whole, bytes.data(), bytes.size(), wholeScan);
    whole.flush(wholeScan);
    if (whole.pending()) std::abort();
    checkStream(wholeScan, kitty);
    // A key sends at most four bytes for each byte that made it.
    if (wholeScan.size() > 4 * bytes.size() + 2) fail("more scan bytes than input allows", wholeScan, 0);

    terminal::term::KeyDecoder split, settled;
    split.setKittyProtocol(kitty);
    settled.setKittyProtocol(kitty);
    Bytes splitScan, settledScan;
    std::size_t pos = 0, flushes = 0;
    for (std::size_t i = 0; i <= pieces && pos <= bytes.size(); ++i) {
        const std::size_t len = i < pieces ? std::min(cuts[i], bytes.size() - pos) : bytes.size() - pos;
        feed(split, bytes.data() + pos, len, splitScan);
        feed(settled, bytes.data() + pos, len, settledScan);
        pos += len;
        if (i < pieces && silences[i]) {
            settled.flush(settledScan);
            ++flushes;
            if (settled.pending()) std::abort();
        }
    }
    split.flush(splitScan);
    settled.flush(settledScan);
    if (splitScan != wholeScan) fail("split input gave other keys", splitScan, 0);
    checkStream(settledScan, kitty);
    if (settledScan.size() > 4 * bytes.size() + 2 * (flushes + 1)) fail("more scan bytes than input allows", settledScan, 0);

    // Nothing is left over but a control string still open, which CAN
    // breaks off as the key it is: a plain key afterwards is exactly that key.
    static const std::uint8_t canE[] = {0x18, 'e'};
    for (terminal::term::KeyDecoder* d : {&split, &settled}) {
        Bytes after;
        feed(*d, canE, sizeof canE, after);
        if (after != Bytes{0x2D, 0xAD, 0x12, 0x92}) fail("state left over", after, 0);
    }
    return 0;
}
