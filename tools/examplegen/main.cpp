// Builds the three example shows with the model, takes their snapshots, and writes each as a
// ZIP archive of a show folder: "<Id>.orvikshow" at the root and one or more snapshot files in
// each of "input/", "output/", "venue/" and "immersive/" (entries deflated, one fixed time so
// that the archives change only when their contents do).

#include "show/local/LocalShow.h"

#include "common/threads/Shutdown.h"
#include "model/Counting.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>
#include <vector>

using namespace selvane;

namespace
{

// A sound source of an example. Its place in the recipe's list also decides which input feeds it.
struct SourceRecipe
{
    const char* name;
    Vec3 position; ///< -1 to 1 in the venue's boundaries
};

// Everything that differs between the examples. The code that builds a show indexes channels by
// loudspeaker and by source, so outputs must be at least loudspeakers, and inputs at least the
// number of sources.
struct ExampleRecipe
{
    const char* id;   ///< the example's name and file name
    const char* name; ///< the show's name
    int inputs;
    int outputs;
    const char* venueName;
    // Half the room's extent in x, as halfDepth is in y: 6 gives a room from -6 to 6. The height
    // is counted from a floor at 0.
    float halfWidth;
    float halfDepth;
    float height;
    int loudspeakers;
    std::vector<SourceRecipe> sources;
    const char* inputSnapshot;
    const char* outputSnapshot;
    const char* venueSnapshot;
    /** One immersive snapshot per scene; each scene turns the sources a little further. */
    std::vector<const char*> scenes;
};

// The list is built on the first call and lives until the program ends, so references to its
// recipes stay valid.
const std::vector<ExampleRecipe>& examples()
{
    static const std::vector<ExampleRecipe> recipes{
        {"SelvaneOffice",
         "Selvane Office",
         256,
         64,
         "Office",
         6.0f,
         4.0f,
         3.0f,
         8,
         {{"Presenter", {0.0f, 0.6f, 0.0f}},
          {"Music L", {-0.5f, 0.8f, 0.2f}},
          {"Music R", {0.5f, 0.8f, 0.2f}},
          {"Ambience", {0.0f, -0.4f, 0.5f}}},
         "Meeting inputs",
         "Meeting outputs",
         "Office",
         {"Meeting"}},
        {"VantaLab",
         "VantaLab",
         128,
         128,
         "Lab",
         8.0f,
         8.0f,
         5.0f,
         16,
         {{"Drone", {0.0f, 0.0f, 0.8f}},
          {"Pulse", {0.7f, 0.0f, 0.3f}},
          {"Swarm", {-0.7f, 0.0f, 0.3f}},
          {"Voice", {0.0f, 0.7f, 0.0f}},
          {"Rain", {0.0f, -0.7f, 0.6f}},
          {"Sub", {0.0f, 0.0f, -0.5f}}},
         "Lab inputs",
         "Lab outputs",
         "Dome",
         {"Orbit"}},
        {"GrandTheatre",
         "Grand Theatre",
         256,
         256,
         "Grand Theatre",
         15.0f,
         20.0f,
         12.0f,
         24,
         {{"Lead", {0.0f, 0.5f, 0.0f}},
          {"Chorus", {0.0f, 0.7f, 0.1f}},
          {"Orchestra", {0.0f, 0.9f, -0.1f}},
          {"Thunder", {0.0f, -0.5f, 0.8f}},
          {"Wind", {-0.8f, 0.0f, 0.6f}},
          {"Birds", {0.8f, 0.0f, 0.7f}},
          {"Bells", {0.0f, -0.9f, 0.9f}},
          {"Effects", {0.4f, -0.2f, 0.3f}}},
         "Show inputs",
         "Show outputs",
         "Main hall",
         {"Act 1", "Act 2", "Act 3", "Act 4"}},
    };
    return recipes;
}

/** The sources of a scene: each turned about the vertical axis by a quarter turn per scene. */
Vec3 positionInScene(Vec3 position, std::size_t scene)
{
    // Each scene adds 45 degrees, and scene 0 leaves the source where the recipe puts it. In scene
    // 1, {0, 0.5, 0} moves to about {-0.35, 0.35, 0}. A source further than 1 from the axis can
    // leave the -1 to 1 range when turned: {0.8, 0.8} would reach y = 1.13.
    const auto angle = static_cast<float>(scene) * juce::MathConstants<float>::halfPi / 2.0f;
    return {position.x * std::cos(angle) - position.y * std::sin(angle),
            position.x * std::sin(angle) + position.y * std::cos(angle), position.z};
}

// Works from the recipe's positions and not from the current ones, so calls do not add up and
// scenes can be placed in any order. Needs buildShow first, which adds the sources in the recipe's
// order; the indices match only because of that.
void placeSources(LocalShow& show, const ExampleRecipe& recipe, std::size_t scene)
{
    auto sources = show.getImmersiveReader().getSources();
    for (int i = 0; i < sources.size(); ++i)
        sources[i].setPosition(positionInScene(recipe.sources[static_cast<std::size_t>(i)].position, scene),
                               nullptr);
}

// Fills a new show. Loudspeakers and sources are appended, so a second call on the same show would
// add them again.
void buildShow(LocalShow& show, const ExampleRecipe& recipe)
{
    auto showReader = show.getShowReader();
    showReader.setName(recipe.name, nullptr);
    // Set before the channels are named below, since those lines index outputs and inputs
    // directly.
    showReader.setNumInputChannels(recipe.inputs, nullptr);
    showReader.setNumOutputChannels(recipe.outputs, nullptr);

    auto venue = show.getVenueReader();
    venue.setName(recipe.venueName, nullptr);
    auto bounds = venue.getBoundaries();
    bounds.setMinX(-recipe.halfWidth, nullptr);
    bounds.setMaxX(recipe.halfWidth, nullptr);
    bounds.setMinY(-recipe.halfDepth, nullptr);
    bounds.setMaxY(recipe.halfDepth, nullptr);
    bounds.setMinZ(0.0f, nullptr);
    bounds.setMaxZ(recipe.height, nullptr);

    // A ring of loudspeakers at two thirds of the height, each on its own output.
    auto speakers = venue.getLoudspeakers();
    for (int k = 0; k < recipe.loudspeakers; ++k)
    {
        // Sine for x and cosine for y start the ring at the +y side and run it towards +x. With 8
        // loudspeakers in the 6 by 4 by 3 office, k = 0 is at {0, 3.6, 2} and k = 2 at {5.4, 0,
        // 2}. The factor 0.9 keeps the ring inside the boundaries, and it is an ellipse where
        // width and depth differ.
        const auto angle = juce::MathConstants<float>::twoPi * static_cast<float>(k) /
                           static_cast<float>(recipe.loudspeakers);
        vt::dtos::venue::LoudspeakerDto speaker;
        speaker.uuid = juce::Uuid();
        speaker.num = k + 1;
        speaker.name = "Speaker " + juce::String(k + 1);
        speaker.position = {0.9f * recipe.halfWidth * std::sin(angle),
                            0.9f * recipe.halfDepth * std::cos(angle), recipe.height * 2.0f / 3.0f};
        // Counted from 0, unlike num: loudspeaker 1 plays on output index 0.
        speaker.outputChannel = k;
        speakers.addLoudspeaker(speaker);
        show.getChannelsReader().getOutputChannels()[k].setName(*speaker.name, nullptr);
    }

    auto sources = show.getImmersiveReader().getSources();
    auto inputs = show.getChannelsReader().getInputChannels();
    for (std::size_t i = 0; i < recipe.sources.size(); ++i)
    {
        const auto& source = recipe.sources[i];
        auto added = sources.addSourceWithPosition(source.position);
        added.setName(source.name, nullptr);
        // Input numbers start at 1 while the index into inputs starts at 0: the third source takes
        // number 3 and gives its name to inputs[2].
        added.setInputs({Number<512>(static_cast<int>(i) + 1)}, nullptr);
        inputs[static_cast<int>(i)].setName(source.name, nullptr);
    }
}

// Saves the show's current state of one section as a snapshot, and takes any reply but
// successReply as a failure. The reply is written to a local variable that is read straight after
// the call, so this depends on saveSnapshot replying before it returns.
bool storeSnapshot(LocalShow& show, const juce::String& section, const juce::String& name)
{
    auto saved = false;
    show.saveSnapshot(section, name,
                      [&](const juce::String& reply) { saved = reply == LocalShow::successReply; });
    if (!saved)
        std::cerr << "Cannot store the " << section << " snapshot " << name << "\n";
    return saved;
}

// Builds one example from a show of its own, so nothing carries over between recipes. The
// snapshots must be stored before their files can be added, and the archive is written last, so a
// failure before that leaves an existing archive as it was.
bool writeArchive(const ExampleRecipe& recipe, const juce::File& folder)
{
    LocalShow show(ShowType::local, juce::File());
    buildShow(show, recipe);

    if (!storeSnapshot(show, "input", recipe.inputSnapshot) ||
        !storeSnapshot(show, "output", recipe.outputSnapshot) ||
        !storeSnapshot(show, "venue", recipe.venueSnapshot))
        return false;
    for (std::size_t scene = 0; scene < recipe.scenes.size(); ++scene)
    {
        // The sources are moved before each save, because the snapshot takes the positions the
        // show has at that moment.
        placeSources(show, recipe, scene);
        if (!storeSnapshot(show, "immersive", recipe.scenes[scene]))
            return false;
    }
    // The loop leaves the sources in the last scene; this puts them back so that the show document
    // made next holds the first scene.
    placeSources(show, recipe, 0);

    // The examples' documents carry "treeVersion" 1 on their root, which loading does not read.
    auto document = show.createShowXml();
    document->setAttribute("treeVersion", 1);

    // juce::Time counts months from 0, so month 0 is January. The final false reads the fields as
    // UTC.
    const juce::Time fixedTime(2025, 0, 1, 0, 0, 0, 0, false);
    juce::ZipFile::Builder builder;
    // The builder owns the stream and reads it only in writeToStream, when the caller's block may
    // be gone; the true makes the stream keep its own copy. Level 9 is the strongest compression.
    auto add = [&](const juce::MemoryBlock& bytes, const juce::String& path)
    { builder.addEntry(new juce::MemoryInputStream(bytes, true), 9, path, fixedTime); };

    // Kept in a variable because toRawUTF8 points into the string. The byte count leaves out the
    // terminating zero, so none ends up in the entry.
    const auto text = document->toString();
    add(juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()),
        juce::String(recipe.id) + LocalShow::fileExtension);

    auto addSnapshot = [&](const juce::String& section, const juce::String& name)
    {
        juce::MemoryBlock bytes;
        const auto file = show.getSnapshotHub().getSnapshotFile(section, name);
        if (!file.loadFileAsData(bytes))
            return false;
        add(bytes, section + "/" + file.getFileName());
        return true;
    };
    if (!addSnapshot("input", recipe.inputSnapshot) || !addSnapshot("output", recipe.outputSnapshot) ||
        !addSnapshot("venue", recipe.venueSnapshot))
        return false;
    // One entry per scene: the Grand Theatre has four, which makes eight entries with its show
    // document and three other snapshots.
    for (const auto* scene : recipe.scenes)
        if (!addSnapshot("immersive", scene))
            return false;

    const auto target = folder.getChildFile(juce::String(recipe.id) + ".zip");
    juce::MemoryOutputStream archive;
    // The whole archive is made in memory first, and replaceWithData goes through a temporary
    // file, so a failed write does not leave half an archive under the target's name.
    if (!builder.writeToStream(archive, nullptr) ||
        !target.replaceWithData(archive.getData(), archive.getDataSize()))
    {
        std::cerr << "Cannot write " << target.getFullPathName() << "\n";
        return false;
    }
    std::cout << "Wrote " << target.getFullPathName() << " (" << archive.getDataSize() << " bytes)\n";
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    const selvane::ScopedProgramEnd programEnd;
    const juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory and an absolute one is used as
    // it is. Without an argument, the archives go to the folder fixed when the program was built.
    const auto folder = juce::File(argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile(argv[1])
                                            : juce::File(SELVANE_RESOURCES_DIR));
    // Also succeeds if the folder is already there.
    if (!folder.createDirectory())
    {
        std::cerr << "Cannot make " << folder.getFullPathName() << "\n";
        return 1;
    }
    // Stops at the first example that fails; archives written before it stay in place.
    for (const auto& recipe : examples())
        if (!writeArchive(recipe, folder))
            return 1;
    return 0;
}
