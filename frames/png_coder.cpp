// The PNG coder of read-back frames.
//
// The frames are black but for small sprites, and a general compressor spends nearly all its time
// searching the black for matches it could have known were there. This coder writes the 8-bit RGB (or
// RGBA) rows unfiltered (a filter would break the black's runs of zeros up) and finds two kinds of match only: a
// run of black, as a repeat of the zero byte before it, and a run of one colour, as a repeat of the
// pixel before it. It steps over black eight pixels at a time and carries the zlib checksum over a run
// of zeros in one step, so a frame costs little more than one pass over its pixels.
//
// The literals and matches found are coded with Huffman codes made for them, in deflate blocks of up to
// kBlockTokens of them, each block with the fixed codes instead when those come out shorter. The bytes
// depend on the pixels alone.
#include <stdint.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "frames/png_coder.h"

#include "frames/alpha.h"

namespace {

const uint32_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint32_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint32_t kMinMatch = 3;
const uint32_t kMaxMatch = 258;
const int kSymbols = 286;       // literals 0-255, the end of a block 256, lengths 257-285
const int kFixedSymbols = 288;  // the fixed code has two symbols more, never used, whose codes shift the 9-bit ones
const int kEndOfBlock = 256;
const int kMaxCodeBits = 15;
const int kLengthCodes = 19;  // the alphabet that codes the code lengths
const int kMaxLengthCodeBits = 7;
const uint32_t kBlockTokens = 1 << 18;
const uint32_t kAdlerModulus = 65521;

// The order in which a dynamic block gives the code lengths of the code-length alphabet.
const int kLengthCodeOrder[kLengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A literal is its byte; a match has this bit, its distance's code (0 for distance 1, and the pixel's
// size minus one for a pixel's distance) at bit 16, and its length.
const uint32_t kMatch = 1u << 31;

struct LengthSymbols {
    uint8_t index[kMaxMatch + 1];  // by length: its length code minus 257
    LengthSymbols() {
        int code = 0;
        for (uint32_t length = kMinMatch; length <= kMaxMatch; ++length) {
            while (code + 1 < 29 && kLengthBase[code + 1] <= length) {
                ++code;
            }
            index[length] = (uint8_t)code;
        }
    }
};

const LengthSymbols& Lengths() {
    static const LengthSymbols lengths;
    return lengths;
}

uint32_t Reversed(uint32_t code, int count) {
    uint32_t reversed = 0;
    for (int i = 0; i < count; ++i) {
        reversed = (reversed << 1) | ((code >> i) & 1);
    }
    return reversed;
}

// Code lengths of at most `maxBits` for `count` symbols of these frequencies; unused symbols get 0.
// At least two symbols get a code, so that every code is complete, as inflaters may insist.
void HuffmanLengths(const uint32_t* frequency, int count, int maxBits, uint8_t* lengths) {
    struct Leaf {
        uint32_t frequency;
        int symbol;
    };
    std::vector<Leaf> leaves;
    for (int symbol = 0; symbol < count; ++symbol) {
        lengths[symbol] = 0;
        if (frequency[symbol]) {
            leaves.push_back(Leaf{frequency[symbol], symbol});
        }
    }
    for (int symbol = 0; leaves.size() < 2; ++symbol) {
        if (!frequency[symbol]) {
            leaves.push_back(Leaf{0, symbol});
        }
    }
    std::sort(leaves.begin(), leaves.end(), [](const Leaf& a, const Leaf& b) {
        return a.frequency != b.frequency ? a.frequency < b.frequency : a.symbol < b.symbol;
    });
    // Huffman's tree by two queues: the sorted leaves, and the joined nodes, which come in weight order.
    int n = (int)leaves.size();
    std::vector<uint64_t> weight((size_t)(2 * n - 1));
    std::vector<int> parent((size_t)(2 * n - 1), 0);
    for (int i = 0; i < n; ++i) {
        weight[(size_t)i] = leaves[(size_t)i].frequency;
    }
    int nextLeaf = 0;
    int nextJoined = n;
    for (int joined = n; joined < 2 * n - 1; ++joined) {
        int pair[2];
        for (int& lightest : pair) {
            int fromLeaves = nextLeaf < n &&
                             (nextJoined == joined || weight[(size_t)nextLeaf] <= weight[(size_t)nextJoined]);
            lightest = fromLeaves ? nextLeaf++ : nextJoined++;
        }
        weight[(size_t)joined] = weight[(size_t)pair[0]] + weight[(size_t)pair[1]];
        parent[(size_t)pair[0]] = joined;
        parent[(size_t)pair[1]] = joined;
    }
    // A parent comes after its children, so depths fill in from the root down.
    std::vector<int> depth((size_t)(2 * n - 1), 0);
    int perLength[kMaxCodeBits + 2] = {};
    for (int i = 2 * n - 3; i >= 0; --i) {
        depth[(size_t)i] = depth[(size_t)parent[(size_t)i]] + 1;
        if (i < n) {
            ++perLength[std::min(depth[(size_t)i], maxBits)];
        }
    }
    // Leaves deeper than the limit were put at it; while that oversubscribes the code, one leaf at the
    // limit goes, and a leaf higher up moves one level down with it beside it: one unit less each time.
    uint32_t kraft = 0;
    for (int bits = 1; bits <= maxBits; ++bits) {
        kraft += (uint32_t)perLength[bits] << (maxBits - bits);
    }
    while (kraft > (1u << maxBits)) {
        --perLength[maxBits];
        for (int bits = maxBits - 1; bits > 0; --bits) {
            if (perLength[bits]) {
                --perLength[bits];
                perLength[bits + 1] += 2;
                break;
            }
        }
        --kraft;
    }
    // The longest codes to the rarest symbols.
    int leaf = 0;
    for (int bits = maxBits; bits >= 1; --bits) {
        for (int i = 0; i < perLength[bits]; ++i) {
            lengths[leaves[(size_t)leaf++].symbol] = (uint8_t)bits;
        }
    }
}

// Canonical codes for these lengths, reversed for a stream that is written from the low bit.
void CanonicalCodes(const uint8_t* lengths, int count, uint32_t* codes) {
    int perLength[kMaxCodeBits + 1] = {};
    for (int symbol = 0; symbol < count; ++symbol) {
        ++perLength[lengths[symbol]];
    }
    perLength[0] = 0;
    uint32_t next[kMaxCodeBits + 1] = {};
    uint32_t code = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
        code = (code + (uint32_t)perLength[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int symbol = 0; symbol < count; ++symbol) {
        codes[symbol] = lengths[symbol] ? Reversed(next[lengths[symbol]]++, lengths[symbol]) : 0;
    }
}

// The lengths of deflate's fixed literal/length code.
void FixedLengths(uint8_t* lengths) {
    for (int symbol = 0; symbol < kFixedSymbols; ++symbol) {
        lengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    }
}

// The literals and matches of a frame's rows, found as they are read, and the Adler-32 of the rows.
class FrameTokens {
  public:
    // `channels`: 3 writes the colour bytes of each pixel, 4 its alpha after them.
    FrameTokens(std::vector<uint32_t>* tokens, int channels)
        : m_tokens(tokens), m_channels(channels), m_blackMask(channels == 4 ? ~(uint64_t)0 : TwoPixelColourMask()) {}

    // One row after its filter byte: the bytes of 4-byte pixels, red at index `red` and blue at index
    // `blue` (0 and 2 for RGBA, 2 and 0 for BGRA), alpha at index 3. Black is all the written bytes zero.
    void Row(const unsigned char* pixels, int width, int red, int blue) {
        m_zeros += 1;  // filter type 0, none
        m_afterPixel = 0;
        int x = 0;
        while (x < width) {
            const unsigned char* pixel = pixels + (size_t)x * 4;
            int black = BlackPixels(pixel, width - x);
            if (black) {
                m_zeros += (uint64_t)m_channels * (uint64_t)black;
                m_afterPixel = 0;
                x += black;
                continue;
            }
            size_t size = (size_t)m_channels;
            unsigned char colour[4] = {pixel[red], pixel[1], pixel[blue], pixel[3]};
            if (m_afterPixel && !memcmp(colour, m_pixel, size)) {
                int same = 1;
                while (x + same < width && !memcmp(pixels + (size_t)(x + same) * 4, pixel, size)) {
                    ++same;
                }
                RepeatPixel(same);
                x += same;
                continue;
            }
            EndZeros();
            for (size_t i = 0; i < size; ++i) {
                Literal(colour[i]);
            }
            memcpy(m_pixel, colour, size);
            m_last = colour[size - 1];
            m_afterPixel = 1;
            ++x;
        }
    }

    // Whether a block's worth has been found: the caller codes the tokens and clears them.
    int Full() const { return m_tokens->size() >= kBlockTokens; }
    // Turns the zeros that the last row left counted into tokens.
    void EndRows() { EndZeros(); }

    uint32_t Adler() {
        ReduceSums();
        return (uint32_t)(m_sumB << 16 | m_sumA);
    }

  private:
    // The black pixels from here on, at most `count`: eight at a time, the written bytes of two pixels
    // as one masked 64-bit word, then one at a time.
    int BlackPixels(const unsigned char* pixels, int count) const {
        int black = 0;
        for (; black + 8 <= count; black += 8) {
            const unsigned char* p = pixels + (size_t)black * 4;
            uint64_t a, b, c, d;
            memcpy(&a, p, 8);
            memcpy(&b, p + 8, 8);
            memcpy(&c, p + 16, 8);
            memcpy(&d, p + 24, 8);
            if ((a | b | c | d) & m_blackMask) {
                break;
            }
        }
        for (; black < count; ++black) {
            const unsigned char* p = pixels + (size_t)black * 4;
            if (p[0] | p[1] | p[2] | (m_channels == 4 ? p[3] : 0)) {
                break;
            }
        }
        return black;
    }

    void Literal(unsigned char byte) {
        m_tokens->push_back(byte);
        m_sumA += byte;
        m_sumB += m_sumA;
        // Far from 64 bits' overflow at thousands of bytes between reductions.
        if (++m_sinceReduce == 4096) {
            ReduceSums();
        }
    }

    void Match(uint32_t length, uint32_t distanceCode) { m_tokens->push_back(kMatch | distanceCode << 16 | length); }

    void ReduceSums() {
        m_sumA %= kAdlerModulus;
        m_sumB %= kAdlerModulus;
        m_sinceReduce = 0;
    }

    // The zero bytes counted so far: a literal zero unless the byte before is a zero, then repeats of it.
    void EndZeros() {
        uint64_t zeros = m_zeros;
        if (!zeros) {
            return;
        }
        m_zeros = 0;
        ReduceSums();
        m_sumB = (m_sumB + (zeros % kAdlerModulus) * m_sumA) % kAdlerModulus;
        if (m_last != 0) {
            m_tokens->push_back(0);
            m_last = 0;
            --zeros;
        }
        while (zeros >= kMinMatch) {
            uint32_t length = zeros > kMaxMatch ? kMaxMatch : (uint32_t)zeros;
            Match(length, 0);
            zeros -= length;
        }
        for (; zeros; --zeros) {
            m_tokens->push_back(0);
        }
    }

    // `same` more of the pixel just found, as copies from one pixel back: a copy longer than its distance
    // repeats the pixel, so any lengths that add up will do.
    void RepeatPixel(int same) {
        for (int i = 0; i < same; ++i) {
            for (int k = 0; k < m_channels; ++k) {
                m_sumA += m_pixel[k];
                m_sumB += m_sumA;
            }
            if ((m_sinceReduce += (uint32_t)m_channels) >= 4096) {
                ReduceSums();
            }
        }
        for (uint64_t bytes = (uint64_t)m_channels * (uint64_t)same; bytes;) {
            // The longest match, unless it would leave fewer bytes than the shortest one.
            uint32_t length = bytes <= kMaxMatch               ? (uint32_t)bytes
                              : bytes - kMaxMatch >= kMinMatch ? kMaxMatch
                                                               : (uint32_t)(bytes - kMinMatch);
            Match(length, (uint32_t)m_channels - 1);
            bytes -= length;
        }
    }

    std::vector<uint32_t>* m_tokens;
    int m_channels;
    uint64_t m_blackMask;
    uint64_t m_sumA = 1;
    uint64_t m_sumB = 0;
    uint32_t m_sinceReduce = 0;
    uint64_t m_zeros = 0;  // zero bytes counted and not yet found as tokens
    int m_last = -1;       // the last byte found, -1 before the first
    int m_afterPixel = 0;  // whether the last three bytes found are m_pixel's
    unsigned char m_pixel[4] = {0, 0, 0, 0};
};

// Writes deflate blocks of tokens, low bit first, on at the end of a file, which grows by what each
// block needs.
class BlockWriter {
  public:
    // `channels`: the pixel's size, whose distance the matches use beside distance 1.
    BlockWriter(std::vector<unsigned char>* file, int channels)
        : m_file(file), m_out(file->data() + file->size()), m_distances(channels) {}

    void Block(const std::vector<uint32_t>& tokens, int last) {
        uint32_t frequency[kSymbols] = {};
        const LengthSymbols& lengths = Lengths();
        for (uint32_t token : tokens) {
            ++frequency[token & kMatch ? 257 + lengths.index[token & 0xFFFF] : token];
        }
        frequency[kEndOfBlock] = 1;
        uint8_t dynamic[kSymbols];
        HuffmanLengths(frequency, kSymbols, kMaxCodeBits, dynamic);
        uint8_t fixed[kFixedSymbols];
        FixedLengths(fixed);
        // The two distances used get one bit each in a dynamic block, five in a fixed one.
        uint64_t matches = 0;
        uint64_t dataBits[2] = {0, 0};  // dynamic, fixed
        for (int symbol = 0; symbol < kSymbols; ++symbol) {
            uint64_t extra = symbol > 256 ? kLengthExtra[symbol - 257] : 0;
            matches += symbol > 256 ? frequency[symbol] : 0;
            dataBits[0] += frequency[symbol] * (dynamic[symbol] + extra);
            dataBits[1] += frequency[symbol] * (fixed[symbol] + extra);
        }
        dataBits[0] += matches;
        dataBits[1] += matches * 5;
        LengthCodes header;
        PlanHeader(dynamic, &header);
        int useDynamic = header.bits + dataBits[0] < dataBits[1];
        uint64_t bits = 3 + (useDynamic ? header.bits + dataBits[0] : dataBits[1]);
        MakeRoom((size_t)(bits / 8) + 8);
        if (useDynamic) {
            Put((uint32_t)last | 2u << 1, 3);
            WriteHeader(header);
            WriteTokens(tokens, dynamic, kSymbols, 1);
        } else {
            Put((uint32_t)last | 1u << 1, 3);
            WriteTokens(tokens, fixed, kFixedSymbols, 5);
        }
    }

    // Pads to a whole byte and cuts the file to what was written.
    void Finish() {
        while (m_count > 0) {
            *m_out++ = (unsigned char)m_bits;
            m_bits >>= 8;
            m_count = m_count > 8 ? m_count - 8 : 0;
        }
        m_file->resize((size_t)(m_out - m_file->data()));
    }

  private:
    void MakeRoom(size_t bytes) {
        size_t at = (size_t)(m_out - m_file->data());
        if (m_file->size() - at < bytes) {
            m_file->resize(std::max(at + bytes, 2 * m_file->size()));
            m_out = m_file->data() + at;
        }
    }

    // A dynamic block's header: the literal/length code lengths and the distances' (one bit for code 0
    // and the pixel's, none for those between) as one run-length coded sequence, in the code-length alphabet.
    struct LengthCodes {
        int literalCount;
        std::vector<uint32_t> symbols;  // each with its extra bits' value at bit 8
        uint8_t lengths[kLengthCodes];
        uint32_t codes[kLengthCodes];
        int lengthCount;  // of the code-length alphabet's lengths, in their order, that are written
        uint64_t bits;
    };

    // The extra bits after a code-length symbol: the repeat counts of 16, 17 and 18.
    static int RepeatExtraBits(uint32_t code) { return code == 16 ? 2 : code == 17 ? 3 : code == 18 ? 7 : 0; }

    void PlanHeader(const uint8_t* literalLengths, LengthCodes* header) const {
        header->literalCount = kSymbols;
        while (header->literalCount > 257 && !literalLengths[header->literalCount - 1]) {
            --header->literalCount;
        }
        std::vector<uint8_t> sequence(literalLengths, literalLengths + header->literalCount);
        uint8_t distanceLengths[4];
        DistanceLengths(distanceLengths);
        sequence.insert(sequence.end(), distanceLengths, distanceLengths + m_distances);
        header->symbols.clear();
        uint32_t frequency[kLengthCodes] = {};
        auto add = [&](uint32_t symbol, uint32_t extra) {
            header->symbols.push_back(symbol | extra << 8);
            ++frequency[symbol];
        };
        for (size_t i = 0; i < sequence.size();) {
            uint8_t length = sequence[i];
            size_t run = 1;
            while (i + run < sequence.size() && sequence[i + run] == length) {
                ++run;
            }
            i += run;
            if (length == 0) {
                for (; run >= 11; run -= std::min<size_t>(run, 138)) {
                    add(18, (uint32_t)std::min<size_t>(run, 138) - 11);
                }
                if (run >= 3) {
                    add(17, (uint32_t)run - 3);
                    run = 0;
                }
            } else {
                add(length, 0);
                --run;
                for (; run >= 3; run -= std::min<size_t>(run, 6)) {
                    add(16, (uint32_t)std::min<size_t>(run, 6) - 3);
                }
            }
            for (; run; --run) {
                add(length, 0);
            }
        }
        HuffmanLengths(frequency, kLengthCodes, kMaxLengthCodeBits, header->lengths);
        CanonicalCodes(header->lengths, kLengthCodes, header->codes);
        header->lengthCount = kLengthCodes;
        while (header->lengthCount > 4 && !header->lengths[kLengthCodeOrder[header->lengthCount - 1]]) {
            --header->lengthCount;
        }
        header->bits = 5 + 5 + 4 + 3 * (uint64_t)header->lengthCount;
        for (uint32_t symbol : header->symbols) {
            uint32_t code = symbol & 0xFF;
            header->bits += header->lengths[code] + RepeatExtraBits(code);
        }
    }

    void WriteHeader(const LengthCodes& header) {
        Put((uint32_t)(header.literalCount - 257), 5);
        Put((uint32_t)m_distances - 1, 5);  // distance codes 0 to the pixel's
        Put((uint32_t)(header.lengthCount - 4), 4);
        for (int i = 0; i < header.lengthCount; ++i) {
            Put(header.lengths[kLengthCodeOrder[i]], 3);
        }
        for (uint32_t symbol : header.symbols) {
            uint32_t code = symbol & 0xFF;
            Put(header.codes[code], header.lengths[code]);
            if (code >= 16) {
                Put(symbol >> 8, RepeatExtraBits(code));
            }
        }
    }

    void WriteTokens(const std::vector<uint32_t>& tokens, const uint8_t* lengths, int symbolCount, int distanceBits) {
        uint32_t codes[kFixedSymbols];
        CanonicalCodes(lengths, symbolCount, codes);
        // Each match as one write: its length code, the length's extra bits and the distance code.
        const LengthSymbols& symbols = Lengths();
        uint32_t distanceCodes[4];
        if (distanceBits == 1) {
            uint8_t distanceLengths[4];
            DistanceLengths(distanceLengths);
            CanonicalCodes(distanceLengths, m_distances, distanceCodes);
        } else {
            for (uint32_t code = 0; code < 4; ++code) {
                distanceCodes[code] = Reversed(code, 5);
            }
        }
        for (uint32_t token : tokens) {
            if (!(token & kMatch)) {
                Put(codes[token], lengths[token]);
                continue;
            }
            uint32_t length = token & 0xFFFF;
            uint32_t distance = (token >> 16) & 3;
            int index = symbols.index[length];
            int symbol = 257 + index;
            uint32_t bits = codes[symbol];
            int count = lengths[symbol];
            bits |= (length - kLengthBase[index]) << count;
            count += (int)kLengthExtra[index];
            bits |= distanceCodes[distance] << count;
            count += distanceBits;
            Put(bits, count);
        }
        Put(codes[kEndOfBlock], lengths[kEndOfBlock]);
    }

    // Up to 32 bits at a time.
    void Put(uint32_t bits, int count) {
        m_bits |= (uint64_t)bits << m_count;
        m_count += count;
        if (m_count >= 32) {
            for (int i = 0; i < 4; ++i) {
                *m_out++ = (unsigned char)(m_bits >> (8 * i));
            }
            m_bits >>= 32;
            m_count -= 32;
        }
    }

    // A dynamic block's distance code: one bit each for distance 1 and the pixel's.
    void DistanceLengths(uint8_t* lengths) const {
        for (int code = 0; code < m_distances; ++code) {
            lengths[code] = code == 0 || code == m_distances - 1;
        }
    }

    std::vector<unsigned char>* m_file;
    unsigned char* m_out;
    int m_distances;  // distance codes in a dynamic block: 0 to the pixel's
    uint64_t m_bits = 0;
    int m_count = 0;
};

void AppendBigEndian(std::vector<unsigned char>* file, uint32_t value) {
    const unsigned char bytes[4] = {(unsigned char)(value >> 24), (unsigned char)(value >> 16),
                                    (unsigned char)(value >> 8), (unsigned char)value};
    file->insert(file->end(), bytes, bytes + 4);
}

// A chunk's length and type; its data follows, then EndChunk.
size_t BeginChunk(std::vector<unsigned char>* file, const char* type) {
    size_t chunk = file->size();
    AppendBigEndian(file, 0);
    file->insert(file->end(), type, type + 4);
    return chunk;
}

// Fills in the length of the chunk begun at `chunk` and appends its CRC.
void EndChunk(std::vector<unsigned char>* file, size_t chunk) {
    uint32_t length = (uint32_t)(file->size() - chunk - 8);
    unsigned char* start = file->data() + chunk;
    for (int i = 0; i < 4; ++i) {
        start[i] = (unsigned char)(length >> (24 - 8 * i));
    }
    uLong crc = crc32(0L, start + 4, (uInt)(length + 4));
    AppendBigEndian(file, (uint32_t)crc);
}

}  // namespace

int EncodeFramePng(const unsigned char* pixels, int width, int height, FramePixels order,
                   std::vector<unsigned char>* png, bool withAlpha) {
    png->clear();
    if (width <= 0 || height <= 0) {
        return 0;
    }
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png->insert(png->end(), kSignature, kSignature + 8);
    size_t chunk = BeginChunk(png, "IHDR");
    AppendBigEndian(png, (uint32_t)width);
    AppendBigEndian(png, (uint32_t)height);
    // 8-bit RGB or RGBA, deflate, filtered by row, not interlaced.
    const unsigned char header[5] = {8, (unsigned char)(withAlpha ? 6 : 2), 0, 0, 0};
    png->insert(png->end(), header, header + 5);
    EndChunk(png, chunk);
    // One IDAT chunk. No block is longer than the fixed codes would make it, at most 9 bits for each
    // byte of the rows (a literal; a match takes 18 bits at most for 3 bytes or more), so the chunk stays
    // under the 2^31 bytes a chunk may have at every size the tool allows.
    chunk = BeginChunk(png, "IDAT");
    // The zlib header: deflate with a 32 KB window, the fastest level, no dictionary.
    png->push_back(0x78);
    png->push_back(0x01);
    // Kept by the thread from frame to frame, as the file's own memory is by its caller.
    static thread_local std::vector<uint32_t> tokens;
    tokens.clear();
    int channels = withAlpha ? 4 : 3;
    FrameTokens found(&tokens, channels);
    BlockWriter writer(png, channels);
    int red = order == kFrameBgra ? 2 : 0;
    int blue = 2 - red;
    size_t stride = (size_t)width * 4;
    // GL's rows come bottom first.
    for (int y = height - 1; y >= 0; --y) {
        found.Row(pixels + (size_t)y * stride, width, red, blue);
        if (found.Full()) {
            writer.Block(tokens, 0);
            tokens.clear();
        }
    }
    found.EndRows();
    writer.Block(tokens, 1);
    writer.Finish();
    AppendBigEndian(png, found.Adler());
    EndChunk(png, chunk);
    EndChunk(png, BeginChunk(png, "IEND"));
    return 1;
}
