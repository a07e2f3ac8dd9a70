#pragma once
// Strict reading of command-line values for the tools and benchmarks: a value is taken
// only when the whole text is a number within its range, so that a typo is refused with
// a message instead of turning into 0 (and, say, into a division by zero later).

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace cli {

inline bool is_help(const char* arg)
{
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

// A whole decimal integer within [lo, hi].
inline bool parse_int(const char* text, long lo, long hi, long* out)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// A whole finite decimal number within [lo, hi].
inline bool parse_double(const char* text, double lo, double hi, double* out)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// Reads `text` into `*out` or says on stderr what is wrong with it: "<program>: <what>
// <text>: <expected>". For the callers' `if (!...) return 64;`.
inline bool read_int(const char* program, const std::string& what, const char* text, long lo, long hi, long* out)
{
    if (parse_int(text, lo, hi, out))
        return true;
    std::fprintf(stderr, "%s: %s %s: expected a whole number from %ld to %ld\n", program, what.c_str(),
                 text != nullptr ? text : "(missing)", lo, hi);
    return false;
}

inline bool read_int(const char* program, const std::string& what, const char* text, long lo, long hi, int* out)
{
    long v = 0;
    if (!read_int(program, what, text, lo, hi, &v))
        return false;
    *out = int(v);
    return true;
}

inline bool read_double(const char* program, const std::string& what, const char* text, double lo, double hi,
                        double* out)
{
    if (parse_double(text, lo, hi, out))
        return true;
    std::fprintf(stderr, "%s: %s %s: expected a number from %g to %g\n", program, what.c_str(),
                 text != nullptr ? text : "(missing)", lo, hi);
    return false;
}

// One optional positional number of a benchmark ("CALLS" from 1 to 10000 into *value).
struct Number {
    const char* name;
    long lo, hi;
    long* value;
};

// For programs whose arguments are optional numbers in a fixed order. -1 when the program
// goes on; else its exit status: 0 after --help (the usage on stdout), 64 after a bad or
// surplus argument (what is wrong, and the usage, on stderr).
inline int read_numbers(int argc, char** argv, const char* usage, std::initializer_list<Number> numbers)
{
    const char* program = argc > 0 ? argv[0] : "benchmark";
    if (const char* slash = std::strrchr(program, '/'))
        program = slash + 1;
    for (int i = 1; i < argc; ++i)
        if (is_help(argv[i])) {
            std::fputs(usage, stdout);
            return 0;
        }
    if (size_t(argc - 1) > numbers.size()) {
        std::fprintf(stderr, "%s: too many arguments\n%s", program, usage);
        return 64;
    }
    int i = 1;
    for (const Number& n : numbers) {
        if (i >= argc)
            break;
        if (!read_int(program, n.name, argv[i++], n.lo, n.hi, n.value)) {
            std::fputs(usage, stderr);
            return 64;
        }
    }
    return -1;
}

} // namespace cli
