#pragma once

// Glides numeric properties of show trees from their current values to target values on a
// 40 Hz message-thread timer; snapshot recall moves source positions and sizes this way.
// A property is given up as soon as anyone else sets it. Message thread only.

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace selvane
{

class ValueTreeTransitionManager : public juce::Timer, public juce::ValueTree::Listener
{
public:
    /** One property on its way from `from` to `to`. */
    struct PropertyGlide
    {
        juce::Identifier property;
        float from = 0.0f;
        float to = 0.0f;
    };

    /** The properties of one tree that glide together. */
    struct Transition
    {
        juce::ValueTree tree;
        juce::Time start;      ///< wall-clock start (take it from `now`)
        double duration = 0.0; ///< seconds; 0 or less: the end values on the next tick
        std::vector<PropertyGlide> glides;
    };

    /** The wall clock; tests put in their own. */
    using Clock = std::function<juce::Time()>;

    static constexpr int ticksPerSecond = 40;

    /** Starts the timer, which runs for the manager's whole life. */
    ValueTreeTransitionManager();
    /** Test seam: every start time and tick is measured with `clock`. */
    explicit ValueTreeTransitionManager(Clock clock);
    /** Stops the timer and drops every transition where it stands. */
    ~ValueTreeTransitionManager() override;

    ValueTreeTransitionManager(const ValueTreeTransitionManager&) = delete;
    ValueTreeTransitionManager& operator=(const ValueTreeTransitionManager&) = delete;

    /** The manager's clock; owners take a transition's start from it. */
    juce::Time now() const;

    /** Replaces any transition of `key` wholesale (its other properties stop where they are)
        and listens to the transition's tree. Owners key a transition by the text of the tree's
        "uuid", which is how outside changes find it. A glide with a non-finite value is refused
        with an error line; a non-finite duration is taken as 0. */
    void startTransition(const juce::String& key, Transition transition);
    /** Drops the transition of `key` without writing anything; an unknown key is ignored. */
    void cancelTransition(const juce::String& key);

    bool hasTransition(const juce::String& key) const;
    std::optional<Transition> getTransition(const juce::String& key) const;
    std::size_t getNumTransitions() const;

    /** One tick: writes every glide at the progress of `now`, then drops the transitions that
        have reached their end. */
    void timerCallback() override;
    /** Someone else set `property` of a node with a "uuid": that property stops gliding in the
        transition keyed by the uuid; a transition left without glides ends. */
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    struct Running
    {
        Transition transition;
        std::uint64_t serial = 0; ///< tells a transition from a later one under the same key
    };

    Running* find(const juce::String& key, std::uint64_t serial) const;
    void advance(const juce::String& key, std::uint64_t serial, juce::Time currentTime);
    void remove(const juce::String& key);
    void refuseNonFinite(const juce::String& key, Transition& transition) const;

    Clock clock;
    // Held by pointer: the listener is registered on the stored tree handle, which must not move.
    std::map<juce::String, std::unique_ptr<Running>> transitions;
    // Transitions removed from inside our own tree callback, while JUCE may still be walking the
    // listener list of their tree handle; destroyed once we are out of it.
    std::vector<std::unique_ptr<Running>> retired;
    int callbackDepth = 0;
    std::uint64_t lastSerial = 0;
};

} // namespace selvane
