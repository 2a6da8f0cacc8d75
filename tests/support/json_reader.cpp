// The suites' JSON reader: a recursive descent over the text, bounded by its
// end and by the nesting depth.
#include "support/json_reader.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// A cursor over [p, end). Once ok turns false it stays so, and the loops in parse() stop on it.
struct JsonParser {
    const char *p, *end;
    bool ok = true;

    void space()
    {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) p++;
    }
    // Skips white space and consumes c if it is next. On a mismatch only the white space is
    // consumed, so another character can be tried.
    bool take(char c)
    {
        space();
        if (p < end && *p == c) {
            p++;
            return true;
        }
        return false;
    }
    std::string string()
    {
        std::string s;
        if (!take('"')) {
            ok = false;
            return s;
        }
        while (p < end && *p != '"') {
            // Drops the backslash and keeps the next character, even a quote: \n gives the letter
            // n.
            if (*p == '\\' && p + 1 < end) p++;
            s += *p++;
        }
        if (p < end) p++;
        else ok = false;
        return s;
    }
    void number(Json *j)
    {
        // The text need not end in a zero: the number is copied out first.
        char digits[32];
        // At most 31 characters are copied, never past the end of the text.
        size_t n = (size_t)std::min<ptrdiff_t>(end - p, (ptrdiff_t)sizeof digits - 1);
        std::memcpy(digits, p, n);
        digits[n] = 0;
        char *after;
        double d = std::strtod(digits, &after);
        // The range test is negated so that NaN, which fails every comparison, is refused too.
        if (after == digits || !(d >= (double)LONG_MIN && d <= (double)LONG_MAX)) {
            ok = false;
            return;
        }
        j->kind = Json::NUM;
        // The cast cuts off a fraction: 2.9 becomes 2.
        j->num = (long)d;
        p += after - digits;
    }
    Json parse(int depth)
    {
        Json j;
        space();
        // The outermost value has depth 0, so depth 64 is still read; the bound limits the
        // recursion.
        if (p >= end || depth > 64) {
            ok = false;
            return j;
        }
        if (*p == '[') {
            p++;
            j.kind = Json::ARR;
            if (take(']')) return j;
            do j.items.push_back(parse(depth + 1));
            while (ok && take(','));
            if (!take(']')) ok = false;
        } else if (*p == '{') {
            p++;
            j.kind = Json::OBJ;
            if (take('}')) return j;
            do {
                std::string key = string();
                if (!take(':')) {
                    ok = false;
                    return j;
                }
                j.members.emplace_back(std::move(key), parse(depth + 1));
            } while (ok && take(','));
            if (!take('}')) ok = false;
        } else if (*p == '"') {
            j.kind = Json::STR;
            j.str = string();
        } else if (end - p >= 4 && std::memcmp(p, "null", 4) == 0) {
            // A new Json is already NUL, so only the cursor moves.
            p += 4;
        } else {
            number(&j);
        }
        return j;
    }
};

} // namespace

// With duplicate keys the first one in file order wins.
const Json *Json::get(const char *key) const
{
    for (const auto &m : members)
        if (m.first == key) return &m.second;
    return nullptr;
}

// A member that is not a number also gives 0.
long Json::value(const char *key) const
{
    const Json *j = get(key);
    return j ? j->num : 0;
}

// *out is assigned even on failure, so check the result first.
bool json_parse(const char *text, size_t size, Json *out)
{
    JsonParser parser{text, text + size};
    *out = parser.parse(0);
    return parser.ok;
}

// Appends to *out without clearing it. A final gzread of 0 means the end was reached; a negative
// one is an error.
bool json_read_gzip(const std::string &path, std::string *out)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[1 << 16];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out->append(buf, (size_t)n);
    gzclose(f);
    return n == 0;
}
