/*
 * Moves float properties of ValueTrees in a straight line from one value to another, driven by a
 * timer. startTransition vets the request, gives it a fresh serial and listens to its tree; each
 * tick then writes the current values and drops the transitions whose time is up. The manager's
 * own writes leave its listener out, so a change that does reach valueTreePropertyChanged came
 * from elsewhere and takes that property out of the glide. Other listeners run in the middle of a
 * tick, so entries are found again by key and serial rather than held across a write.
 */
#include "snapshots/transitions/ValueTreeTransitionManager.h"

#include "common/log/Log.h"
#include "model/vocabulary/Ids.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace selvane
{

namespace
{

// Clamped both ways: 0.5 s into a 2 s transition gives 0.25, and a clock set back before the start
// gives 0, which holds the glide at its first value.
float progressAt(const ValueTreeTransitionManager::Transition& transition, juce::Time currentTime)
{
    // Keeps the division below away from zero and sends the glide straight to its end values.
    if (transition.duration <= 0.0)
        return 1.0f;

    const auto elapsed = (currentTime - transition.start).inSeconds();
    return juce::jlimit(0.0f, 1.0f, static_cast<float>(elapsed / transition.duration));
}

// Must be asked with the same time as progressAt: when this says yes, the progress written in that
// tick was 1.
bool hasEnded(const ValueTreeTransitionManager::Transition& transition, juce::Time currentTime)
{
    // A transition without a duration is done after the one tick that wrote its end values,
    // also when the clock was set back before its start.
    return transition.duration <= 0.0 || (currentTime - transition.start).inSeconds() >= transition.duration;
}

float valueAt(const ValueTreeTransitionManager::PropertyGlide& glide, float progress)
{
    // From 2 to 10 at progress 0.25 this gives 0.25 * 8 + 2 = 4. An infinite span times progress 0
    // is NaN, which the finite check catches as well.
    const auto value = progress * (glide.to - glide.from) + glide.from;
    if (std::isfinite(value))
        return value;

    // The span of two finite floats far apart can overflow; the value between them cannot.
    const auto low = static_cast<double>(std::min(glide.from, glide.to));
    const auto high = static_cast<double>(std::max(glide.from, glide.to));
    // From -3e38 to 3e38 the span of 6e38 is too large for a float, but in double the halfway
    // value comes out as 0. The clamp keeps rounding from pushing the result past either end
    // before it is narrowed.
    const auto wide = static_cast<double>(glide.from) +
                      static_cast<double>(progress) * (static_cast<double>(glide.to) - glide.from);
    return static_cast<float>(juce::jlimit(low, high, wide));
}

// Exact float comparison is right here, as both sides are copies of the same stored numbers and
// nothing is recomputed.
bool sameGlide(const ValueTreeTransitionManager::PropertyGlide& a,
               const ValueTreeTransitionManager::PropertyGlide& b)
{
    return a.property == b.property && a.from == b.from && a.to == b.to;
}

/** Counts our tree callbacks on the stack. */
struct CallbackScope
{
    explicit CallbackScope(int& depthToUse)
        : depth(depthToUse)
    {
        ++depth;
    }
    ~CallbackScope() { --depth; }
    // A copy would lower the counter a second time.
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

    int& depth;
};

} // namespace

ValueTreeTransitionManager::ValueTreeTransitionManager()
    : ValueTreeTransitionManager([] { return juce::Time::getCurrentTime(); })
{
}

ValueTreeTransitionManager::ValueTreeTransitionManager(Clock clockToUse)
    : clock(std::move(clockToUse))
{
    jassert(clock != nullptr);
    // 1000 / 40 gives a tick every 25 ms.
    startTimer(1000 / ticksPerSecond);
}

ValueTreeTransitionManager::~ValueTreeTransitionManager()
{
    // No tick may find the map half emptied, so the timer goes first.
    stopTimer();
    for (auto& [key, running] : transitions)
        running->transition.tree.removeListener(this);
    transitions.clear();
    retired.clear();
}

juce::Time ValueTreeTransitionManager::now() const
{
    return clock();
}

void ValueTreeTransitionManager::startTransition(const juce::String& key, Transition transition)
{
    // emplace keeps an existing entry, so the key has to be free before the new transition goes
    // in.
    cancelTransition(key);
    refuseNonFinite(key, transition);

    auto running = std::make_unique<Running>();
    running->transition = std::move(transition);
    // A new number for each start lets a running tick notice that its key now belongs to another
    // transition.
    running->serial = ++lastSerial;
    auto& stored = *transitions.emplace(key, std::move(running)).first->second;
    // JUCE ties a listener to the ValueTree object it was added to, so this must be the stored
    // handle; remove takes it off the same one.
    stored.transition.tree.addListener(this);
}

void ValueTreeTransitionManager::cancelTransition(const juce::String& key)
{
    if (callbackDepth == 0)
        retired.clear();

    if (transitions.contains(key))
        remove(key);
}

bool ValueTreeTransitionManager::hasTransition(const juce::String& key) const
{
    return transitions.contains(key);
}

// Gives a copy: changing its glides leaves the running transition alone, but its tree handle still
// refers to the same node.
std::optional<ValueTreeTransitionManager::Transition>
ValueTreeTransitionManager::getTransition(const juce::String& key) const
{
    if (const auto found = transitions.find(key); found != transitions.end())
        return found->second->transition;
    return std::nullopt;
}

std::size_t ValueTreeTransitionManager::getNumTransitions() const
{
    return transitions.size();
}

void ValueTreeTransitionManager::timerCallback()
{
    if (callbackDepth == 0)
        retired.clear();

    // Read once, so that the writes and the end check of this tick agree on the time.
    const auto currentTime = now();

    // Every write tells the tree's other listeners at once, and they may start, cancel or
    // shorten transitions meanwhile: work from the list of this tick's transitions and look
    // each one up again before touching it.
    std::vector<std::pair<juce::String, std::uint64_t>> due;
    due.reserve(transitions.size());
    for (const auto& [key, running] : transitions)
        due.emplace_back(key, running->serial);

    // A transition that a listener starts meanwhile is not in the list and gets its first write on
    // the next tick.
    for (const auto& [key, serial] : due)
        advance(key, serial, currentTime);

    // A key restarted during the writes carries a new serial, so find returns null and the
    // newcomer stays.
    for (const auto& [key, serial] : due)
        if (const auto* running = find(key, serial);
            running != nullptr && hasEnded(running->transition, currentTime))
            remove(key);

    if (callbackDepth == 0)
        retired.clear();
}

void ValueTreeTransitionManager::valueTreePropertyChanged(juce::ValueTree& tree,
                                                          const juce::Identifier& property)
{
    // JUCE also reports changes in child nodes to a parent's listeners, so the uuid of the changed
    // node decides, not the tree listened to.
    const auto key = tree[ids::_special::uuid].toString();
    if (key.isEmpty())
        return;

    const auto found = transitions.find(key);
    if (found == transitions.end())
        return;

    // Has to be open before remove runs, which then parks the entry in `retired` instead of
    // destroying the handle JUCE is busy with.
    const CallbackScope scope(callbackDepth);
    auto& glides = found->second->transition.glides;
    // If x and y glide and someone sets x, y carries on alone.
    std::erase_if(glides, [&](const PropertyGlide& glide) { return glide.property == property; });
    if (glides.empty())
        remove(key);
}

ValueTreeTransitionManager::Running* ValueTreeTransitionManager::find(const juce::String& key,
                                                                      std::uint64_t serial) const
{
    const auto found = transitions.find(key);
    if (found == transitions.end() || found->second->serial != serial)
        return nullptr;
    return found->second.get();
}

void ValueTreeTransitionManager::advance(const juce::String& key, std::uint64_t serial,
                                         juce::Time currentTime)
{
    const auto* running = find(key, serial);
    if (running == nullptr)
        return;

    const auto progress = progressAt(running->transition, currentTime);
    // Copies, because a listener called by a write below can remove the transition and free the
    // originals.
    auto tree = running->transition.tree;
    const auto glides = running->transition.glides;
    if (!tree.isValid())
        return;

    for (const auto& glide : glides)
    {
        // A listener of an earlier write may have ended the transition or given this glide up.
        running = find(key, serial);
        if (running == nullptr)
            return;
        const auto& live = running->transition.glides;
        if (std::none_of(live.begin(), live.end(),
                         [&](const PropertyGlide& g) { return sameGlide(g, glide); }))
            continue;

        const auto value = valueAt(glide, progress);
        // Leaving this listener out keeps the manager from taking its own write for an outside
        // change and giving the glide up. The null undo manager keeps the steps out of the undo
        // history.
        tree.setPropertyExcludingListener(this, glide.property, static_cast<double>(value), nullptr);
    }
}

void ValueTreeTransitionManager::remove(const juce::String& key)
{
    // Extracting keeps the entry alive past its removal from the map; outside a callback it is
    // destroyed when this method returns.
    auto node = transitions.extract(key);
    if (node.empty())
        return;

    node.mapped()->transition.tree.removeListener(this);
    // Inside our own tree callback JUCE is still walking the listener list of this handle.
    if (callbackDepth > 0)
        retired.push_back(std::move(node.mapped()));
}

void ValueTreeTransitionManager::refuseNonFinite(const juce::String& key, Transition& transition) const
{
    // A NaN duration fails both comparisons in hasEnded, so the transition would never end.
    if (!std::isfinite(transition.duration))
    {
        LOG_ERROR("Transition '{}': non-finite duration {} taken as 0 s", key, transition.duration);
        transition.duration = 0.0;
    }

    std::erase_if(transition.glides,
                  [&](const PropertyGlide& glide)
                  {
                      if (glide.property.isNull())
                      {
                          LOG_ERROR("Transition '{}': glide without a property refused", key);
                          return true;
                      }
                      // valueAt relies on both ends being finite when it clamps between them.
                      if (!std::isfinite(glide.from) || !std::isfinite(glide.to))
                      {
                          LOG_ERROR("Transition '{}': glide of '{}' from {} to {} refused: non-finite value",
                                    key, glide.property.toString(), glide.from, glide.to);
                          return true;
                      }
                      return false;
                  });
}

} // namespace selvane
