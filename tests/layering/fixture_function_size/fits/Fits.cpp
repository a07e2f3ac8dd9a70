// Functions of at most 120 lines, with braces where they count for nothing: in strings,
// characters, raw strings, comments and preprocessor lines.
#include <functional>
#include <string>
#include <vector>

#define OPEN_BLOCK {
#define CLOSE_BLOCK \
    }

namespace sample {

struct Row {
    const char* name;
    std::function<int(int)> apply;
};

// A table's lambdas stand on their own.
const std::vector<Row> kRows = {
    {"twice", [](int v) { return 2 * v; }},
    {"brace", [](int v) {
         const char* text = "}}}";
         return v + int(text[0] == '}');
     }},
};

class Counter {
public:
    Counter() : values_{1, 2, 3}, step_([](int v) { return v + 1; }) {}
    int next() { return step_(values_.back()); }

private:
    std::vector<int> values_;
    std::function<int(int)> step_;
};

template <typename T = int>
T identity(T v)
{
    return v;
}

int atTheLimit()
{
    std::string s = "{ not a brace";
    char c = '{';
    char d = '\'';
    std::string raw = R"x(} )" { )x";
    // } a comment
    /* { another
       } */
#if 0
    }
#endif
    int n = 1'000;
    auto add = [&](int v) {
        return v + n;
    };
    if (s.empty()) {
        n = add(c + d);
    }
    n += 3;
    n += 4;
    n += 5;
    n += 6;
    n += 0;
    n += 1;
    n += 2;
    n += 3;
    n += 4;
    n += 5;
    n += 6;
    n += 0;
    n += 1;
    n += 2;
    n += 3;
    n += 4;
    n += 5;
    n += 6;
    n += 0;
    n += 1;
    n += 2;
    n += 3;
    n += 4;
    n += 5;
    n += 6;
    n += 0;
    n += 1;
    n += 2;
    n += 3;
    n += 4;
    n += 5;
    n += 6;
    n += 0;
    n += 1;
    n += 2;
    n += 3;
    n += 4;
    n += 5;
    n += 6;
    n += 0;
    n += 1;
    n += 2;
    n += 3;
    n += 4;
    n += 5;
    n += 6;
    n += 0;
    n += 1;
    n += 2;
    n += 3;
    n += 4;
    n += 5;
    n += 6;
    n += 0;
    n += 1;
    n += 2;
    n += 3;
    n += 4;
    n += 5;
    n += 6;
    n += 0;
    n += 1;
    n += 2;
    n += 3;
    n += 4;
    n += 5;
    n += 6;
    n += 0;
    n += 1;
    n += 2;
    n += 3;
    n += 4;
    n += 5;
    n += 6;
    n += 0;
    n += 1;
    n += 2;
    n += 3;
    n += 4;
    n += 5;
    n += 6;
    n += 0;
    n += 1;
    n += 2;
    n += 3;
    n += 4;
    n += 5;
    n += 6;
    n += 0;
    n += 1;
    n += 2;
    n += 3;
    n += 4;
    n += 5;
    n += 6;
    n += 0;
    n += 1;
    n += 2;
    n += 3;
    n += 4;
    n += 5;
    return n + int(raw.size());
}

} // namespace sample
