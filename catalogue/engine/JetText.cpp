/*
 * Orders and matches text by comparing folded code points, for SQLite through callbacks and for
 * QString callers directly. Both forms of Compare settle ASCII stretches without decoding; from
 * the first character beyond ASCII, compareFrom runs one pass over base letters and then a
 * tie-breaking pass over folded characters. LIKE takes a separate path: pattern and text are
 * folded, parsePattern turns the pattern into items and matchItems walks them along the text. SQL
 * can use the collation and this LIKE on a connection once Install has run there.
 */
#include "catalogue/engine/JetText.h"

#include <QChar>
#include <QList>

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine::JetText {

namespace {

// Primary sort weights of the Latin letters with diacritics: the folded base
// letter, so that "ä" sorts with "a". Built once from Qt's decomposition data.
constexpr char32_t TableStart = 0x80;
// Exclusive end: the table covers U+0080 to U+024F. Characters from U+0250 on keep their folded
// code as weight.
constexpr char32_t TableEnd = 0x250;

const std::array<char32_t, TableEnd - TableStart>& baseTable() {
    static const std::array<char32_t, TableEnd - TableStart> table = [] {
        std::array<char32_t, TableEnd - TableStart> t{};
        for (char32_t c = TableStart; c < TableEnd; ++c) {
            // Folding comes first, so "Ä" and "ä" share one entry: both become U+00E4, which
            // decomposes into "a" and U+0308 and yields "a". A letter without a canonical
            // decomposition, such as "ø", keeps its own code and so sorts after "z".
            char32_t base = QChar::toCaseFolded(c);
            for (int depth = 0; depth < 4; ++depth) {
                // Only canonical decompositions are followed; a compatibility form such as the
                // superscript "ª" is not reduced to its letter.
                if (QChar::decompositionTag(base) != QChar::Canonical) {
                    break;
                }
                const QString d = QChar::decomposition(base);
                if (d.isEmpty()) {
                    break;
                }
                base = QChar::toCaseFolded(d.at(0).unicode());
            }
            t[c - TableStart] = base;
        }
        return t;
    }();
    return table;
}

/// Reads one code point from UTF-8; an invalid byte becomes a value above
/// the Unicode range so that it still compares consistently.
char32_t decode(std::string_view s, size_t& pos) {
    // The caller guarantees pos < s.size(). Each path moves pos forward by at least one byte, so
    // loops over a text come to an end.
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len = 0;
    char32_t c = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        c = b0 & 0x07;
    } else {
        ++pos;
        return 0x110000 + b0;
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end of the text
    // is not read past. Only its first byte is consumed; a lone 0xFC gives 0x1100FC.
    if (pos + len > s.size()) {
        ++pos;
        return 0x110000 + b0;
    }
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0x110000 + b0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    pos += len;
    return c;
}

char32_t fold(char32_t c) {
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    }
    return c < 0x110000 ? QChar::toCaseFolded(c) : c;
}

/// Yields the primary sort weights of a text: folded base letters, with "ß"
/// expanded to "ss" as in German sorting.
class PrimaryReader {
public:
    PrimaryReader(std::string_view s, size_t pos) : s_(s), pos_(pos) {}
    bool next(char32_t& out) {
        // The second "s" of an expanded "ß" is delivered before any further byte is read.
        if (pending_ != 0) {
            out = pending_;
            pending_ = 0;
            return true;
        }
        if (pos_ >= s_.size()) {
            return false;
        }
        const char32_t c = fold(decode(s_, pos_));
        if (c == 0xDF) {
            out = 's';
            pending_ = 's';
            return true;
        }
        // c is already folded, so a table lookup and a plain ASCII letter give comparable weights:
        // "ä" and "a" both yield "a".
        out = (c >= TableStart && c < TableEnd) ? baseTable()[c - TableStart] : c;
        return true;
    }

private:
    std::string_view s_;
    size_t pos_;
    char32_t pending_ = 0;
};

int sign(long long v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Expects start to lie on a character boundary in both texts, with everything before it equal
// after folding; that part is not looked at again.
int compareFrom(std::string_view a, std::string_view b, size_t start) {
    PrimaryReader pa(a, start);
    PrimaryReader pb(b, start);
    for (;;) {
        char32_t ca = 0;
        char32_t cb = 0;
        const bool ha = pa.next(ca);
        const bool hb = pb.next(cb);
        if (!ha || !hb) {
            // The text whose weights run out first sorts first. If both end together, the base
            // letters are equal and the second pass decides.
            if (ha != hb) {
                return ha ? 1 : -1;
            }
            break;
        }
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    // Second pass, without base letters or the "ß" expansion. "Mass" and "Maß" have equal weights,
    // but here "s" (0x73) meets "ß" (0xDF), so "Mass" comes first.
    size_t ia = start;
    size_t ib = start;
    while (ia < a.size() && ib < b.size()) {
        const char32_t ca = fold(decode(a, ia));
        const char32_t cb = fold(decode(b, ib));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    // Compares what is left, not the whole sizes, because texts equal after folding can differ in
    // bytes: the Kelvin sign U+212A takes three bytes and folds to the one-byte "k".
    return sign(static_cast<long long>(a.size() - ia) - static_cast<long long>(b.size() - ib));
}

// One element per code point, so "?" also matches a character that takes two UTF-16 units. Neither
// accents nor "ß" are reduced here: LIKE keeps "a" and "ä" apart, though they sort together.
std::u32string foldedCodePoints(const QString& text) {
    std::u32string out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        out.push_back(fold(c));
    }
    return out;
}

// One element of a parsed LIKE pattern.
struct PatternItem {
    // All kinds but AnyRun consume exactly one character. AnyRun is handled by matchItems itself,
    // and matches() answers false for it.
    enum Kind { Literal, AnyRun, AnyOne, Digit, Set } kind;
    char32_t ch = 0;
    bool negate = false;
    // Inclusive pairs of folded characters; a single member has the same value at both ends.
    std::vector<std::pair<char32_t, char32_t>> ranges;

    bool matches(char32_t c) const {
        switch (kind) {
        case Literal:
            return c == ch;
        case AnyOne:
            return true;
        case Digit:
            return c >= '0' && c <= '9';
        case Set: {
            bool in = false;
            for (const auto& [lo, hi] : ranges) {
                if (c >= lo && c <= hi) {
                    in = true;
                    break;
                }
            }
            return in != negate;
        }
        case AnyRun:
            return false;
        }
        return false;
    }
};

PatternItem item(PatternItem::Kind kind, char32_t ch = 0) {
    PatternItem p{kind, ch, false, {}};
    return p;
}

// The pattern must be folded already, and escape with it, since the two are compared directly. An
// escape of 0 means there is none.
std::vector<PatternItem> parsePattern(const std::u32string& p, char32_t escape) {
    std::vector<PatternItem> items;
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        // An escape at the very end has nothing to protect and is read like any other character.
        if (escape != 0 && c == escape && i + 1 < p.size()) {
            items.push_back(item(PatternItem::Literal, p[++i]));
            continue;
        }
        if (c == '%' || c == '*') {
            // Adjacent runs are merged, as "**" matches the same as "*".
            if (items.empty() || items.back().kind != PatternItem::AnyRun) {
                items.push_back(item(PatternItem::AnyRun));
            }
        } else if (c == '_' || c == '?') {
            items.push_back(item(PatternItem::AnyOne));
        } else if (c == '#') {
            items.push_back(item(PatternItem::Digit));
        } else if (c == '[') {
            // A "]" directly after "[" is a member, not the end: in "[]]" the search starts at
            // index 2 and the set holds "]".
            const size_t close =
                p.find(U']', i + 1 + ((i + 1 < p.size() && p[i + 1] == ']') ? 1 : 0));
            // Without a closing bracket the "[" stands for itself, and the rest is parsed as
            // usual.
            if (close == std::u32string::npos) {
                items.push_back(item(PatternItem::Literal, c));
                continue;
            }
            PatternItem set = item(PatternItem::Set);
            size_t j = i + 1;
            if (j < close && (p[j] == '!' || p[j] == '^')) {
                set.negate = true;
                ++j;
            }
            for (; j < close; ++j) {
                // A range needs a character on both sides of the "-" before the bracket closes. In
                // "[a-c]" close is 4 and j is 1, so a to c is taken; in "[a-]" both "a" and "-"
                // are single members.
                if (j + 2 < close && p[j + 1] == '-') {
                    // Ends given in reverse are swapped, so "[z-a]" equals "[a-z]".
                    set.ranges.emplace_back(std::min(p[j], p[j + 2]), std::max(p[j], p[j + 2]));
                    j += 2;
                } else {
                    set.ranges.emplace_back(p[j], p[j]);
                }
            }
            items.push_back(std::move(set));
            i = close;
        } else {
            items.push_back(item(PatternItem::Literal, c));
        }
    }
    return items;
}

// Matches without recursion by remembering only the latest run. For "*ab" against "aab" the run
// first takes nothing, "b" fails on the second "a", the run grows to one character, and "ab" then
// fits. An earlier run need not be retried, since its shortest fit leaves the most text for the
// later ones.
bool matchItems(const std::vector<PatternItem>& items, const std::u32string& text) {
    size_t pi = 0;
    size_t ti = 0;
    size_t starItem = std::string::npos;
    size_t starText = 0;
    while (ti < text.size()) {
        if (pi < items.size() && items[pi].kind == PatternItem::AnyRun) {
            starItem = pi++;
            starText = ti;
        } else if (pi < items.size() && items[pi].matches(text[ti])) {
            ++pi;
            ++ti;
        } else if (starItem != std::string::npos) {
            // Also reached when the items are used up but text remains: the run takes one more
            // character and the items after it start over.
            pi = starItem + 1;
            ti = ++starText;
        } else {
            return false;
        }
    }
    // Runs at the end may match nothing; any other item left over needs a character and makes the
    // match fail.
    while (pi < items.size() && items[pi].kind == PatternItem::AnyRun) {
        ++pi;
    }
    return pi == items.size();
}

/// Compare from byte `i` on, where the texts first differ or a byte beyond
/// ASCII comes (the bytes before it are equal ASCII).
[[gnu::noinline]] int compareRest(std::string_view a, std::string_view b, size_t i) {
    const size_t n = std::min(a.size(), b.size());
    for (; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca == cb && ca < 0x80) {
            continue;
        }
        if (ca >= 0x80 || cb >= 0x80) {
            // Equal texts with umlauts need no decoding either.
            if (a.size() == b.size() && std::memcmp(a.data() + i, b.data() + i, n - i) == 0) {
                return 0;
            }
            return compareFrom(a, b, i);
        }
        const char32_t fa = fold(ca);
        const char32_t fb = fold(cb);
        if (fa != fb) {
            return fa < fb ? -1 : 1;
        }
    }
    // All common characters were ASCII and equal after folding, so the shorter text sorts first.
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

/// The comparison of Compare, here so that the collation runs it without a
/// call.
inline int compareText(std::string_view a, std::string_view b) {
    // An index seek compares equal keys most of the time: the run of equal
    // ASCII bytes at the start, eight at a time, then one by one, has
    // nothing to fold and is skipped here without a call.
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    constexpr uint64_t HighBits = 0x8080808080808080ULL;
    // Only equality of the words is tested, so byte order does not matter. On a difference or a
    // byte beyond ASCII, i stays at the start of the block and the next loop finds the exact
    // place.
    for (; i + 8 <= n; i += 8) {
        uint64_t wa = 0;
        uint64_t wb = 0;
        std::memcpy(&wa, a.data() + i, sizeof wa);
        std::memcpy(&wb, b.data() + i, sizeof wb);
        if (wa != wb || (wa & HighBits) != 0) {
            break;
        }
    }
    while (i < n && a[i] == b[i] && static_cast<unsigned char>(a[i]) < 0x80) {
        ++i;
    }
    if (i == n) {
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    // Two different ASCII letters or signs decide at once.
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    // Letters differing only in case, such as "A" and "a", decide nothing yet and go on to
    // compareRest, as does any byte beyond ASCII.
    if (ca < 0x80 && cb < 0x80) {
        const char32_t fa = fold(ca);
        const char32_t fb = fold(cb);
        if (fa != fb) {
            return fa < fb ? -1 : 1;
        }
    }
    return compareRest(a, b, i);
}

// SQLite passes lengths in bytes, and the texts need not end in a null byte.
int collate(void*, int na, const void* a, int nb, const void* b) {
    return compareText(std::string_view(static_cast<const char*>(a), static_cast<size_t>(na)),
                       std::string_view(static_cast<const char*>(b), static_cast<size_t>(nb)));
}

QString valueText(sqlite3_value* v) {
    // The text is fetched before its size, because fetching may convert the value and so change
    // the byte count.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(text, sqlite3_value_bytes(v));
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A NULL in any argument, ESCAPE included, makes the result NULL rather than false.
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    char32_t escape = 0;
    if (argc == 3) {
        const std::u32string e = valueText(argv[2]).toStdU32String();
        // Counted in code points, so one character beyond the 16-bit range is accepted; an empty
        // text is an error.
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        // Folded like the pattern; otherwise ESCAPE 'X' would never meet the "x" in the folded
        // pattern.
        escape = fold(e[0]);
    }
    // like(pattern, text): SQLite passes the pattern first.
    sqlite3_result_int(ctx, Like(valueText(argv[0]), valueText(argv[1]), escape) ? 1 : 0);
}

} // namespace

int Compare(std::string_view a, std::string_view b) {
    return compareText(a, b);
}

int Compare(const QString& a, const QString& b) {
    // Up to the first character beyond ASCII the rules are those of the
    // loop above, so ASCII texts need no conversion.
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t ca = pa[i].unicode();
        const char16_t cb = pb[i].unicode();
        if (ca >= 0x80 || cb >= 0x80) {
            break;
        }
        const char32_t fa = fold(ca);
        const char32_t fb = fold(cb);
        if (fa != fb) {
            return fa < fb ? -1 : 1;
        }
    }
    if (i == n) {
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    // Converts both texts from the beginning, since i counts UTF-16 units and is no byte offset in
    // UTF-8.
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    return Compare(std::string_view(ua.constData(), static_cast<size_t>(ua.size())),
                   std::string_view(ub.constData(), static_cast<size_t>(ub.size())));
}

bool Like(const QString& pattern, const QString& text, char32_t escape) {
    return matchItems(parsePattern(foldedCodePoints(pattern), escape), foldedCodePoints(text));
}

// Stops at the first error; what was registered before it stays on the connection.
int Install(sqlite3* db) {
    int rc = sqlite3_create_collation(db, CollationName, SQLITE_UTF8, nullptr, collate);
    if (rc != SQLITE_OK) {
        return rc;
    }
    // Deterministic lets SQLite evaluate a call with constant arguments once instead of for each
    // row.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    rc = sqlite3_create_function(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return rc;
    }
    // SQLite keeps functions by name and argument count, so LIKE with ESCAPE needs its own
    // registration.
    return sqlite3_create_function(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);
}

} // namespace engine::JetText
