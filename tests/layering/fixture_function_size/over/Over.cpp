// One function a line too long: its lambda's lines count toward it.
#include <string>

namespace sample {

// One member function made long by repeated calls to one lambda, which adds each argument to a
// running total; the length matters here, not the result.
class Over {
public:
    int oneTooMany();
};

int Over::oneTooMany()
{
    int n = 0;
    // Captures n by reference, so the calls below add up in n itself; the value each returns is
    // dropped.
    auto step = [&n](int v) {
        n += v;
        return n;
    };
    // Counted as code, this brace would close the function here and make it look short.
    const std::string brace = "}";
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    step(4);
    step(0);
    step(1);
    step(2);
    step(3);
    // The arguments repeat 1, 2, 3, 4, 0: 22 full rounds give 220, the last three calls add 6, and
    // the one-character string makes 227.
    return n + int(brace.size());
}

} // namespace sample
