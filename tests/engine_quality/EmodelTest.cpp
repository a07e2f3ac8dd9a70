/*
 * Checks the fixed-point call quality model against anchor values and against the same formulas in
 * floating point, and checks the saturating arithmetic operators. The model keeps its codec class,
 * last result and statistics between calls, so the tests that rate a call first choose a codec
 * through emodel_init or a setter, then feed samples through update() and inspect the result.
 */
#include "engine/quality/emodel.h"
#include "engine/quality/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Model values carry 14 fraction bits, so 16384 stands for 1.0.
constexpr double kQ = 16384.0;

double mosReference(double r)
{
    if (r < 0)
        return 1.0;
    if (r > 100)
        return 4.5;
    return 1.003 + 0.035 * r + 7e-6 * r * (r - 60) * (100 - r);
}

// Converts the loss to the model's scale (3.0 % becomes 49152), then reads back the result of that
// very update. The codec set beforehand decides the impairment.
EmodelResult update(int jb, int rtt, double lossPercent)
{
    emodel_update(jb, rtt, int32_t(std::lround(lossPercent * kQ)));
    EmodelResult r;
    emodel_last_result(&r);
    return r;
}
} // namespace

TEST(Emodel, DelayImpairmentAnchors)
{
    EXPECT_EQ(emodel_delay_impairment(0), 2442);
    EXPECT_NEAR(emodel_delay_impairment(1000) / kQ, 7.92, 0.005);
    EXPECT_EQ(emodel_delay_impairment(1200), emodel_delay_impairment(1000));
    // Interpolated between steps, and rising with the delay.
    const int32_t a = emodel_delay_impairment(100), b = emodel_delay_impairment(104);
    EXPECT_EQ(emodel_delay_impairment(102), a + (b - a) / 2);
    // The curve may dip between neighbouring delays by up to 200 units, about 0.012.
    for (int tr = 1; tr <= 1000; ++tr)
        EXPECT_GE(emodel_delay_impairment(tr), emodel_delay_impairment(tr - 1) - 200) << tr;
    EXPECT_NEAR(emodel_delay_impairment(8) / kQ, 0.27, 0.005);
}

TEST(Emodel, CleanCallGivesTheBestRating)
{
    emodel_init();
    emodel_set_payload_type(0);
    const EmodelResult r = update(60, 0, 0);
    // In plain numbers 94.77 - 0.49 - 0.15 = 94.13, which the reference curve turns into a MOS of
    // about 4.43.
    EXPECT_EQ(r.r, 1552692 - 7986 - 2442);
    EXPECT_NEAR(r.mos / kQ, 4.4, 0.05);
    EXPECT_EQ(r.ie_eff, 0);
}

TEST(Emodel, LossAndDelayEdges)
{
    emodel_init();
    emodel_set_payload_type(0);
    struct Case {
        double loss;
        int rtt;
        int32_t wantPpl;
        int32_t wantBpl;
        int32_t wantTr;
    };
    const Case cases[] = {
        {0.5, 0, 0, 16384, 0},         // below 1 %: no loss
        {1.0, 0, 16384, 168380, 0},    // first column of Ie 0
        {5.7, 100, int32_t(std::lround(5.7 * kQ)), 410445, 100},
        {21.5, 0, int32_t(std::lround(21.5 * kQ)), 681912, 0},
        {35.0, 1200, 30 * 16384, 679559, 1000},  // last column, Ppl and Tr clamped
    };
    for (const Case& c : cases) {
        const EmodelResult r = update(60, c.rtt, c.loss);
        EXPECT_EQ(r.ppl, c.wantPpl) << c.loss;
        EXPECT_EQ(r.bpl, c.wantBpl) << c.loss;
        EXPECT_EQ(r.tr, c.wantTr) << c.loss;
        // The burst ratio stays between 1.0 and 2.0.
        EXPECT_GE(r.burst_r, 16384);
        EXPECT_LE(r.burst_r, 32768);
    }
}

TEST(Emodel, EffectiveImpairmentMatchesTheFormula)
{
    emodel_init();  // G.729 class
    EXPECT_EQ(emodel_codec_impairment(), 373219);
    const EmodelResult r = update(60, 200, 3.0);
    // Bpl from the row of other codecs at 3 %.
    const double ie = 373219 / kQ, ppl = 3.0, bpl = 327357 / kQ, burst = r.burst_r / kQ;
    // With a burst ratio of 1 this would be 22.78 + 72.22 * 3 / (3 + 19.98), or about 32.2. The 49
    // is a small offset in the model's scale.
    const double want = ie + (95 - ie) * ppl / (ppl / burst + bpl) + 49 / kQ;
    EXPECT_NEAR(r.ie_eff / kQ, want, 0.01);
    const double rWant = 94.7688 - 0.4874 - emodel_delay_impairment(200) / kQ - want;
    EXPECT_NEAR(r.r / kQ, rWant, 0.01);
    EXPECT_NEAR(r.mos / kQ, mosReference(rWant), 0.01);
}

TEST(Emodel, MosCurveAgainstFloatingPoint)
{
    // Runs past both ends to cover the clamping to 1.0 and 4.5. Steps of 0.25 are exactly 4096
    // units, so the cast loses nothing.
    for (double r = -10; r <= 110; r += 0.25)
        EXPECT_NEAR(emodel_mos_from_r(int32_t(r * kQ)) / kQ, mosReference(r), 0.002) << r;
}

TEST(Emodel, CodecClassesAndStatistics)
{
    struct Case {
        int cls;
        int32_t ie;
    };
    for (const Case& c : {Case{1, 15930}, Case{2, 72766}, Case{5, 373219}, Case{0, 0}, Case{3, 0}}) {
        emodel_set_codec_class(c.cls);
        EXPECT_EQ(emodel_codec_impairment(), c.ie) << c.cls;
    }
    emodel_set_payload_type(107);
    EXPECT_EQ(emodel_codec_impairment(), 0);
    emodel_set_payload_type(18);
    EXPECT_EQ(emodel_codec_impairment(), 373219);

    update(60, 100, 2.0);
    update(60, 0, 0.0);  // a round-trip sample of 0 is skipped
    update(60, 300, 4.0);
    EmodelStats s;
    emodel_get_stats(&s);
    EXPECT_EQ(s.metric[EMODEL_METRIC_RTT].count, 2);
    EXPECT_EQ(s.metric[EMODEL_METRIC_RTT].mean, 200);
    EXPECT_EQ(s.metric[EMODEL_METRIC_RTT].min, 100);
    EXPECT_EQ(s.metric[EMODEL_METRIC_RTT].max, 300);
    EXPECT_EQ(s.metric[EMODEL_METRIC_MOS].count, 3);
    // Statistics hold 8 fraction bits, hence the shift by 6: a loss of 4 % is stored as 1024.
    EXPECT_EQ(s.metric[EMODEL_METRIC_LOSS].last, (4 * 16384) >> 6);
    EXPECT_EQ(s.metric[EMODEL_METRIC_IE].last, 373219 >> 6);
    EXPECT_LT(s.metric[EMODEL_METRIC_MOS].min, s.metric[EMODEL_METRIC_MOS].max);

    emodel_set_payload_type(18);  // a new call clears the statistics
    emodel_get_stats(&s);
    EXPECT_EQ(s.metric[EMODEL_METRIC_MOS].count, 0);
}

TEST(FixedPoint, BasicOperatorsSaturateAndDivide)
{
    EXPECT_EQ(L_add(INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(L_sub(INT32_MIN, 1), INT32_MIN);
    EXPECT_EQ(L_shl(0x40000000, 2), INT32_MAX);
    EXPECT_EQ(L_shl(-8, -2), -2);
    EXPECT_EQ(norm_l(1), 30);
    EXPECT_EQ(norm_l(-1), 31);
    struct Div {
        int32_t num, den, want;
    };
    // The quotient has 14 fraction bits, so 1/2 gives 8192. 1000000/7 would give 2340571428, which
    // is over INT32_MAX and saturates.
    for (const Div& d : {Div{1, 2, 8192}, Div{3, 3, 16384}, Div{1000000, 7, 2340571428 > INT32_MAX ? INT32_MAX : 0},
                         Div{49152, 16384, 49152}, Div{0, 5, 0}}) {
        EXPECT_EQ(L_divide(d.num, d.den), d.want) << d.num << "/" << d.den;
    }
    // Invalid operands return 0 and print a message, so capturing has to start before the two
    // calls.
    testing::internal::CaptureStdout();
    EXPECT_EQ(L_divide(-1, 3), 0);
    EXPECT_EQ(L_divide(1, 0), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: Invalid input into L_divide!"), std::string::npos);
}
