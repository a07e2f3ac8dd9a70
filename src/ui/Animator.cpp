/*
 * Plays changes of view properties over time, driven by a scheduler timer. Blocks opened by
 * animate() or beginAnimations() form a stack; recordChange() adds tracks to the innermost one,
 * and commit() turns it into a running animation. From then on tick() shows values between start
 * and end until finish() applies the final ones. A property of a view belongs to one running
 * animation at a time, since a newer change drops the older track. Completions are queued and run
 * after the lists have been updated, because they may start or remove animations themselves.
 */
#include "ui/Animator.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QPointer>

#include <cmath>
#include <map>

namespace ui {

double ease(Curve curve, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    case Curve::Linear: return t;
    case Curve::EaseIn: return t * t;
    case Curve::EaseOut: return 1 - (1 - t) * (1 - t);
    case Curve::EaseInOut: return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    }
    return t;
}

// The type of `to` decides how both values are read, so `from` has to be of the same kind. A type
// not handled here is mixed as a number. A rectangle whose x goes from 10 to 20 has x = 12.5 at t
// = 0.25.
QVariant interpolate(const QVariant& from, const QVariant& to, double t)
{
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    if (to.typeId() == QMetaType::QRectF) {
        const QRectF a = from.toRectF(), b = to.toRectF();
        return QRectF(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height()));
    }
    if (to.typeId() == QMetaType::QPointF) {
        const QPointF a = from.toPointF(), b = to.toPointF();
        return QPointF(mix(a.x(), b.x()), mix(a.y(), b.y()));
    }
    if (to.typeId() == QMetaType::QColor) {
        const QColor a = from.value<QColor>(), b = to.value<QColor>();
        return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                                float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
    }
    if (to.canConvert<Transform>() && to.typeId() == qMetaTypeId<Transform>()) {
        const Transform a = from.value<Transform>(), b = to.value<Transform>();
        // The parts are mixed one by one, the rotation as a plain number, so it does not look for
        // the shorter way round.
        return QVariant::fromValue(Transform{mix(a.sx, b.sx), mix(a.sy, b.sy), mix(a.rotation, b.rotation),
                                             mix(a.tx, b.tx), mix(a.ty, b.ty)});
    }
    return mix(from.toDouble(), to.toDouble());
}

namespace {
using Prop = AbstractView::Property;

bool needsSnapshot(Prop p) { return p == Prop::Alpha || p == Prop::Transform; }

struct Track {
    AbstractView* view;
    // Tells whether `view` may still be used. Once this is null the raw pointer beside it serves
    // for comparison and must not be followed.
    QPointer<QWidget> widget;
    Prop prop;
    QVariant from, to;
    QVariantList keys;      // key frames; empty for a plain change
    QList<double> keyTimes;
    bool keyframe = false;
};

// A block that is still collecting changes. Nothing in it is played before the commit.
struct Transaction {
    QString name;
    double duration = Animator::kDefaultDuration;
    AnimationOptions options;
    std::vector<Track> tracks;
    Completion completion;
    std::function<void(const QString&, bool)> didStop;
    bool withoutAnimation = false;
};

struct Running {
    quint64 id = 0;
    QString name;
    // In milliseconds of the monotonic clock, while delay and duration are in seconds.
    qint64 start = 0;
    double delay = 0, duration = 0;
    AnimationOptions options;
    std::vector<Track> tracks;
    Completion completion;
    std::function<void(const QString&, bool)> didStop;
    // Keeps the begin and end calls on the views paired; present() does nothing when the state is
    // already the wanted one.
    bool presenting = false;
};
} // namespace

struct Animator::Impl {
    // A stack: blocks may be nested, and the last one receives the changes and settings.
    std::vector<Transaction> open;
    std::vector<std::unique_ptr<Running>> running;
    quint64 nextId = 1;
    bool enabled = true;
    // A count and not a flag, so that the end of an inner performWithoutAnimation() does not
    // switch animation on again for the outer one.
    int withoutAnimation = 0;
    TimerId timer = 0;
    // The scheduler that gave out `timer`; the id means nothing to another one.
    Scheduler* timerScheduler = nullptr;
    std::vector<std::function<void()>> pendingCalls;
    // Completions of transactions that changed nothing, due at the next turn (or when every
    // animation is finished at once).
    std::map<quint64, std::function<void()>> emptyCalls;

    static qint64 now() { return Clock::shared().monotonicMs(); }

    QVariant valueAt(const Track& tr, double t) const
    {
        if (!tr.keyframe)
            return interpolate(tr.from, tr.to, t);
        const int n = int(tr.keys.size());
        if (n == 0)
            return tr.to;
        if (n == 1)
            return tr.keys.first();
        QList<double> times = tr.keyTimes;
        // Times that do not match the number of keys are replaced by even steps: three keys get 0,
        // 0.5 and 1.
        if (times.size() != n) {
            times.clear();
            for (int i = 0; i < n; ++i)
                times.append(double(i) / (n - 1));
        }
        if (t <= times.first())
            return tr.keys.first();
        for (int i = 1; i < n; ++i) {
            if (t <= times[i]) {
                const double span = times[i] - times[i - 1];
                // With times 0, 0.5 and 1, t = 0.75 lies half way between the second and third
                // key. Two equal times would divide by zero, so the later key is taken instead.
                const double local = span > 0 ? (t - times[i - 1]) / span : 1.0;
                return interpolate(tr.keys[i - 1], tr.keys[i], local);
            }
        }
        return tr.keys.last();
    }

    void present(Running& r, bool on)
    {
        if (r.presenting == on)
            return;
        r.presenting = on;
        // One bracket per view and animation, a snapshot when alpha or transform move.
        std::vector<AbstractView*> seen;
        for (const Track& tr : r.tracks) {
            if (!tr.widget || std::find(seen.begin(), seen.end(), tr.view) != seen.end())
                continue;
            seen.push_back(tr.view);
            bool snap = false;
            // Looks through the whole list because the alpha or transform change may come after
            // another track of the same view.
            for (const Track& o : r.tracks)
                snap = snap || (o.view == tr.view && needsSnapshot(o.prop));
            if (on)
                tr.view->beginAnimationPresentation(snap, r.options.allowUserInteraction);
            else
                tr.view->endAnimationPresentation(r.options.allowUserInteraction);
        }
    }

    void ensureTimer()
    {
        Scheduler* s = &Scheduler::shared();
        if (timer && timerScheduler == s)
            return;
        // A timer of a scheduler that was replaced (a finished test's) is simply forgotten.
        timerScheduler = s;
        timer = s->every(Animator::kFrameMs, [this] { tick(); });
    }

    // The id is cancelled only on the scheduler that issued it; otherwise it is just dropped.
    void stopTimerIfIdle()
    {
        if (!running.empty() || !timer)
            return;
        if (timerScheduler == &Scheduler::shared())
            timerScheduler->cancel(timer);
        timer = 0;
        timerScheduler = nullptr;
    }

    // Applies the end values and takes the views out of presentation; the completions are
    // queued on pendingCalls.
    void finish(std::unique_ptr<Running> r, bool finished)
    {
        for (Track& tr : r->tracks) {
            if (!tr.widget)
                continue;
            // Key frames return to the model value; plain changes end at their target.
            tr.view->applyPresentation(tr.prop, tr.keyframe ? tr.to : tr.to);
        }
        present(*r, false);
        if (r->completion) {
            auto c = std::move(r->completion);
            // The callback is moved out because the Running is destroyed on return, before the
            // queue is worked off.
            pendingCalls.push_back([c = std::move(c), finished] { c(finished); });
        }
        if (r->didStop) {
            auto d = std::move(r->didStop);
            pendingCalls.push_back([d = std::move(d), name = r->name, finished] { d(name, finished); });
        }
    }

    void runPendingCalls()
    {
        while (!pendingCalls.empty()) {
            // The batch is taken out before it runs, since a callback may queue more and so move
            // the vector under the loop. The outer loop picks up what was added.
            auto calls = std::move(pendingCalls);
            pendingCalls.clear();
            for (auto& c : calls)
                c();
        }
    }

    void tick()
    {
        const qint64 t = now();
        std::vector<std::unique_ptr<Running>> done;
        for (auto it = running.begin(); it != running.end();) {
            Running& r = **it;
            // Negative during the delay. Started at 1000 ms with a delay of 0.1 s, an animation
            // has run for 0.25 s at 1350 ms; with a duration of 0.5 s that is a progress of 0.5.
            const double elapsed = (t - r.start) / 1000.0 - r.delay;
            if (elapsed < 0) {
                ++it;
                continue;
            }
            // A zero duration counts as complete at the first tick after the delay, and the
            // division is avoided.
            const double progress = r.duration > 0 ? elapsed / r.duration : 1.0;
            if (progress >= 1.0) {
                // Set aside and finished after the loop, when `running` no longer holds it.
                done.push_back(std::move(*it));
                it = running.erase(it);
                continue;
            }
            const double e = ease(r.options.curve, progress);
            for (const Track& tr : r.tracks) {
                if (tr.widget)
                    tr.view->applyPresentation(tr.prop, valueAt(tr, tr.keyframe ? progress : e));
            }
            ++it;
        }
        for (auto& r : done)
            finish(std::move(r), true);
        stopTimerIfIdle();
        runPendingCalls();
    }

    // A newer change of the same property of the same view replaces the running one.
    void dropTrack(AbstractView* view, Prop p)
    {
        for (auto it = running.begin(); it != running.end();) {
            Running& r = **it;
            auto& trs = r.tracks;
            const auto before = trs.size();
            trs.erase(std::remove_if(trs.begin(), trs.end(), [&](const Track& tr) { return tr.view == view && tr.prop == p; }),
                      trs.end());
            if (trs.size() == before) {
                ++it;
                continue;
            }
            const bool viewLeft = std::none_of(trs.begin(), trs.end(), [&](const Track& tr) { return tr.view == view; });
            // The view leaves presentation only when this animation has no other track for it; a
            // frame track dropped beside an alpha track ends nothing.
            if (viewLeft && r.presenting && view->widget())
                view->endAnimationPresentation(r.options.allowUserInteraction);
            if (trs.empty()) {
                // The last view's presentation was ended above, so finish() must not end it again.
                r.presenting = false;
                std::unique_ptr<Running> gone = std::move(*it);
                it = running.erase(it);
                // Reported as not finished. The callbacks are just queued here and the timer is
                // left running, so the next commit or tick delivers them. An animation that keeps
                // some tracks goes on and can still finish normally.
                finish(std::move(gone), false);
                continue;
            }
            ++it;
        }
    }

    void commit(Transaction tx)
    {
        if (tx.tracks.empty()) {
            // Nothing to show: the completion still comes, at the next turn.
            if (tx.completion || tx.didStop) {
                auto c = std::move(tx.completion);
                auto d = std::move(tx.didStop);
                // The id lets finishAll() make the call early; the scheduled turn then finds no
                // entry and does nothing.
                const quint64 id = nextId++;
                emptyCalls[id] = [c, d, name = tx.name] {
                    if (c)
                        c(true);
                    if (d)
                        d(name, true);
                };
                Scheduler::shared().after(0, [id] {
                    Impl& self = *Animator::shared().d;
                    auto it = self.emptyCalls.find(id);
                    if (it == self.emptyCalls.end())
                        return;
                    auto call = std::move(it->second);
                    // Erased before the call, which may itself add or remove entries.
                    self.emptyCalls.erase(it);
                    call();
                });
            }
            return;
        }
        auto r = std::make_unique<Running>();
        r->id = nextId++;
        r->name = tx.name;
        r->start = now();
        r->delay = std::max(0.0, tx.options.delay);
        r->duration = std::max(0.0, tx.duration);
        r->options = tx.options;
        r->tracks = std::move(tx.tracks);
        r->completion = std::move(tx.completion);
        r->didStop = std::move(tx.didStop);
        // Has to happen before the new animation joins `running`, or it would lose its own tracks.
        for (const Track& tr : r->tracks)
            dropTrack(tr.view, tr.prop);
        present(*r, true);
        for (const Track& tr : r->tracks) {
            // Shows the start value now. The first tick comes later and applies nothing until the
            // delay has passed.
            if (tr.widget)
                tr.view->applyPresentation(tr.prop, tr.keyframe ? valueAt(tr, 0) : tr.from);
        }
        running.push_back(std::move(r));
        ensureTimer();
        // Delivers the callbacks of animations that lost their last track to this one.
        runPendingCalls();
    }
};

Animator::Animator() : d(std::make_unique<Impl>()) {}
Animator::~Animator() = default;

Animator& Animator::shared()
{
    static Animator* a = new Animator;  // outlives every view
    return *a;
}

void Animator::animate(double duration, const std::function<void()>& changes, Completion completion)
{
    animate(QString(), duration, AnimationOptions{}, changes, std::move(completion));
}

void Animator::animate(const QString& name, double duration, const AnimationOptions& options,
                       const std::function<void()>& changes, Completion completion)
{
    Impl& d = *shared().d;
    Transaction tx;
    tx.name = name;
    tx.duration = duration;
    tx.options = options;
    tx.completion = std::move(completion);
    d.open.push_back(std::move(tx));
    if (changes)
        changes();
    // Taken off the stack before the commit, because callbacks run there may open blocks of their
    // own. A block nested in changes() has been committed by now and this one is at the back
    // again.
    Transaction done = std::move(d.open.back());
    d.open.pop_back();
    d.commit(std::move(done));
}

// Stays open until commitAnimations(), so changes made in between are recorded here even by
// unrelated code.
void Animator::beginAnimations(const QString& name)
{
    Transaction tx;
    tx.name = name;
    shared().d->open.push_back(std::move(tx));
}

// Ignored when no block is open. Set a duration of 0 before the changes: recordChange() then
// records none of them, whereas set afterwards it leaves the tracks to end at the first tick.
void Animator::setAnimationDuration(double seconds)
{
    if (!shared().d->open.empty())
        shared().d->open.back().duration = seconds;
}

void Animator::setAnimationDelay(double seconds)
{
    if (!shared().d->open.empty())
        shared().d->open.back().options.delay = seconds;
}

void Animator::setAnimationCurve(Curve curve)
{
    if (!shared().d->open.empty())
        shared().d->open.back().options.curve = curve;
}

void Animator::setAnimationDidStop(std::function<void(const QString&, bool)> didStop)
{
    if (!shared().d->open.empty())
        shared().d->open.back().didStop = std::move(didStop);
}

void Animator::commitAnimations()
{
    Impl& d = *shared().d;
    if (d.open.empty())
        return;
    Transaction done = std::move(d.open.back());
    d.open.pop_back();
    d.commit(std::move(done));
}

// Also stops running animations of the properties that are set inside, as recordChange() drops
// their tracks.
void Animator::performWithoutAnimation(const std::function<void()>& changes)
{
    Impl& d = *shared().d;
    ++d.withoutAnimation;
    changes();
    --d.withoutAnimation;
}

void Animator::setAnimationsEnabled(bool on) { shared().d->enabled = on; }
bool Animator::areAnimationsEnabled() { return shared().d->enabled; }

// Commits on its own at once, even inside an open block. With no view or no values there is no
// track, and the completion still comes with true.
void Animator::keyframes(QWidget* view, AbstractView::Property property, const QVariantList& values, double duration,
                         Completion completion, const QList<double>& keyTimes, const QString& name)
{
    AbstractView* v = viewOf(view);
    Impl& d = *shared().d;
    Transaction tx;
    tx.name = name;
    // With animation switched off the track is still committed and ends at the first tick, so the
    // completion comes in the usual way.
    tx.duration = d.enabled ? duration : 0;
    tx.options.curve = Curve::Linear;
    tx.completion = std::move(completion);
    if (v && !values.isEmpty()) {
        Track tr;
        tr.view = v;
        tr.widget = view;
        tr.prop = property;
        tr.keyframe = true;
        tr.keys = values;
        tr.keyTimes = keyTimes;
        // The model value, shown again when the key frames end.
        switch (property) {
        case AbstractView::Property::Frame: tr.to = v->frame(); break;
        case AbstractView::Property::Alpha: tr.to = v->alpha(); break;
        case AbstractView::Property::Transform: tr.to = QVariant::fromValue(v->transform()); break;
        case AbstractView::Property::BackgroundColor: tr.to = v->backgroundColor(); break;
        case AbstractView::Property::ContentOffset: tr.to = v->presentationValue(property); break;
        }
        tr.from = values.first();
        tx.tracks.push_back(std::move(tr));
    }
    d.commit(std::move(tx));
}

// Returns true when the change will be animated by the innermost open block.
bool Animator::recordChange(AbstractView* view, AbstractView::Property p, const QVariant& from, const QVariant& to)
{
    if (d->open.empty() || d->withoutAnimation > 0 || !d->enabled || d->open.back().duration <= 0) {
        // Without this, a running animation would overwrite the newly set value at its next tick.
        d->dropTrack(view, p);
        return false;
    }
    Transaction& tx = d->open.back();
    for (Track& tr : tx.tracks) {
        if (tr.view == view && tr.prop == p) {
            // The first start value is kept: x set from 0 to 50 and then to 80 in one block plays
            // as 0 to 80.
            tr.to = to;
            return true;
        }
    }
    Track tr;
    tr.view = view;
    tr.widget = view->widget();
    tr.prop = p;
    tr.from = from;
    tr.to = to;
    tx.tracks.push_back(std::move(tr));
    return true;
}

// Open blocks lose the tracks of the view altogether, so one that held nothing else is committed
// as empty and its completion still comes.
void Animator::viewDestroyed(AbstractView* view)
{
    for (auto& tx : d->open)
        tx.tracks.erase(std::remove_if(tx.tracks.begin(), tx.tracks.end(), [&](const Track& t) { return t.view == view; }),
                        tx.tracks.end());
    for (auto& r : d->running) {
        for (Track& t : r->tracks) {
            if (t.view == view)
                t.widget = nullptr;  // skipped from now on; the animation still completes
        }
    }
}

void Animator::finishAll()
{
    // Completions may start further animations, hence the rounds. The limit ends the loop for an
    // animation that restarts itself from its completion.
    for (int round = 0; round < 100 && (!d->running.empty() || !d->emptyCalls.empty()); ++round) {
        // Moved out first, so that animations started by the completions land in a fresh list and
        // wait for the next round. Remaining delays are skipped.
        auto all = std::move(d->running);
        d->running.clear();
        for (auto& r : all)
            d->finish(std::move(r), true);
        for (auto& [id, call] : d->emptyCalls)
            d->pendingCalls.push_back(std::move(call));
        d->emptyCalls.clear();
        d->stopTimerIfIdle();
        d->runPendingCalls();
    }
}

// Ends whole animations: other views moved by the same one also jump to their end values, and the
// completion gets false.
void Animator::removeAnimations(QWidget* view)
{
    AbstractView* v = viewOf(view);
    if (!v)
        return;
    for (auto it = d->running.begin(); it != d->running.end();) {
        bool mine = false;
        for (const Track& t : (*it)->tracks)
            mine = mine || t.view == v;
        if (!mine) {
            ++it;
            continue;
        }
        std::unique_ptr<Running> r = std::move(*it);
        it = d->running.erase(it);
        d->finish(std::move(r), false);
    }
    d->stopTimerIfIdle();
    d->runPendingCalls();
}

// Animations still in their delay are counted too.
int Animator::runningCount() const { return int(d->running.size()); }

QStringList Animator::runningNames() const
{
    QStringList names;
    for (const auto& r : d->running)
        names.append(r->name);
    return names;
}

bool Animator::isAnimating(const QWidget* view) const
{
    const AbstractView* v = viewOf(view);
    for (const auto& r : d->running)
        for (const Track& t : r->tracks)
            if (t.view == v && t.widget)
                return true;
    return false;
}

} // namespace ui
