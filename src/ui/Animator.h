#pragma once

#include "ui/ViewBase.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace ui {

enum class Curve { EaseInOut, EaseIn, EaseOut, Linear };

struct AnimationOptions {
    double delay = 0;  // seconds
    Curve curve = Curve::EaseInOut;
    bool allowUserInteraction = false;  // by default an animating view takes no taps
};

// Called when an animation ends: finished is false when it was cancelled or replaced.
using Completion = std::function<void(bool finished)>;

// Animations of view properties (frame, alpha, transform, background colour, a scroll view's
// offset), in the handset's two styles: a block of changes with a duration, or begin /
// commit with a name and a did-stop call. Changes made inside a block take effect in the
// model at once (frame() answers the new frame) and are shown over the duration. Frames run
// on the project's Scheduler and read Clock::monotonicMs(), so tests move them with virtual
// time, or end every running animation at once with finishAll().
class Animator {
public:
    static constexpr double kDefaultDuration = 0.2;  // begin/commit without a duration
    static constexpr int kFrameMs = 16;

    static Animator& shared();

    // Block style.
    static void animate(double duration, const std::function<void()>& changes, Completion completion = {});
    static void animate(const QString& name, double duration, const AnimationOptions& options,
                        const std::function<void()>& changes, Completion completion = {});

    // Begin / commit style; the did-stop call gets the animation's name.
    static void beginAnimations(const QString& name);
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(Curve curve);
    static void setAnimationDidStop(std::function<void(const QString& name, bool finished)> didStop);
    static void commitAnimations();

    // Runs `changes` with no animation even inside an open block.
    static void performWithoutAnimation(const std::function<void()>& changes);
    // Turns every animation off (changes apply at once, completions still run) or on.
    static void setAnimationsEnabled(bool on);
    static bool areAnimationsEnabled();

    // Key frames of one property of one view, evenly spaced unless `keyTimes` (0..1, one per
    // value) say otherwise. The model value is left alone: when the key frames end the view
    // shows its model value again.
    static void keyframes(QWidget* view, AbstractView::Property property, const QVariantList& values, double duration,
                          Completion completion = {}, const QList<double>& keyTimes = {}, const QString& name = {});

    // Ends every running animation now, at its end values, and runs the completions
    // (finished = true), also of the animations those completions start and of animations
    // that changed nothing (whose completions are otherwise due at the next turn).
    void finishAll();
    // Stops the animations of a view where its model is (finished = false).
    void removeAnimations(QWidget* view);
    int runningCount() const;
    QStringList runningNames() const;
    bool isAnimating(const QWidget* view) const;

    // For views: a change made while a block is open is recorded and animated; false when
    // no block is open (the view applies the change itself). A change made outside a block
    // stops the running animation of that property.
    bool recordChange(AbstractView* view, AbstractView::Property p, const QVariant& from, const QVariant& to);
    void viewDestroyed(AbstractView* view);

    ~Animator();

private:
    Animator();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Interpolation between two property values (frames, numbers, transforms, colours, points).
QVariant interpolate(const QVariant& from, const QVariant& to, double t);
double ease(Curve curve, double t);

} // namespace ui
