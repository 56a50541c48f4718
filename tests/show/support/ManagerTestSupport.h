#pragma once

// The show manager's surroundings in tests: a save question and file dialogs that the test
// answers, followers that write down what they are told, a settings file and a home folder of
// the test's own (so the default shows folder lies in a temporary folder), and show archives.

#include "show/dialogs/FileDialogs.h"
#include "show/dialogs/SavePrompt.h"
#include "show/local/LocalShow.h"
#include "show/manager/ShowManager.h"
#include "show/support/ShowTestSupport.h"
#include "support/TempFolder.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace selvane::test
{

/** Questions as they were asked; the test answers them (or not). */
class ScriptedSavePrompt : public SavePrompt
{
public:
    struct Asked
    {
        SaveQuestion question;
        Answer onAnswer;
    };

    void ask(const SaveQuestion& question, Answer onAnswer) override
    {
        asked.push_back({question, std::move(onAnswer)});
    }

    std::size_t count() const { return asked.size(); }
    const SaveQuestion& last() const { return asked.back().question; }

    /** Answers question `index` (the latest by default) with a button's code, as the platform
        does: later, from the message loop, also for a question that was replaced. */
    void answer(int code, std::optional<std::size_t> index = std::nullopt)
    {
        const auto callback = asked.at(index.value_or(asked.size() - 1)).onAnswer;
        callback(code);
    }
    void answer(SaveAnswer button, std::optional<std::size_t> index = std::nullopt)
    {
        answer(static_cast<int>(button), index);
    }

    std::vector<Asked> asked;
};

/** Dialogs as they were launched; the test picks a file, cancels, or leaves them open. */
class ScriptedFileDialogs : public FileDialogs
{
public:
    struct Launched
    {
        FileDialogOptions options;
        Answer onAnswer;
        std::shared_ptr<bool> open;
    };

    std::unique_ptr<Dialog> launch(const FileDialogOptions& options, Answer onAnswer) override
    {
        auto open = std::make_shared<bool>(true);
        launched.push_back({options, std::move(onAnswer), open});
        return std::make_unique<Handle>(open);
    }

    std::size_t count() const { return launched.size(); }
    const FileDialogOptions& last() const { return launched.back().options; }
    bool isOpen(std::size_t index) const { return *launched.at(index).open; }

    /** Answers dialog `index` (the latest by default), even one that was closed. */
    void choose(const juce::File& file, std::optional<std::size_t> index = std::nullopt)
    {
        answer(file, index);
    }
    void cancel(std::optional<std::size_t> index = std::nullopt) { answer(std::nullopt, index); }

    std::vector<Launched> launched;

private:
    class Handle : public Dialog
    {
    public:
        explicit Handle(std::shared_ptr<bool> isOpen)
            : open(std::move(isOpen))
        {
        }
        ~Handle() override { *open = false; }

    private:
        std::shared_ptr<bool> open;
    };

    void answer(std::optional<juce::File> file, std::optional<std::size_t> index)
    {
        const auto callback = launched.at(index.value_or(launched.size() - 1)).onAnswer;
        callback(std::move(file));
    }
};

/** What the followers were told, in order. */
using Journal = std::vector<std::string>;

/** Every value a callback received, in order. */
template <typename Result>
struct Captured
{
    std::vector<Result> values;
    std::function<void(Result)> callback()
    {
        return [this](Result r) { values.push_back(r); };
    }
};

/** Writes down, in one shared journal, what each follower is told ("A opened", "A closing",
    "A closed"). */
class JournalListener : public ShowManager::Listener
{
public:
    JournalListener(std::string tag, std::vector<std::string>& journal)
        : name(std::move(tag))
        , entries(journal)
    {
    }

    void showOpened(Show& show) override
    {
        lastOpened = &show;
        entries.push_back(name + " opened");
        if (onOpened)
            onOpened(show);
    }
    void showAboutToClose(Show& show) override
    {
        lastClosing = &show;
        entries.push_back(name + " closing");
        if (onClosing)
            onClosing(show);
    }
    void showClosed() override { entries.push_back(name + " closed"); }

    Show* lastOpened = nullptr;
    Show* lastClosing = nullptr;
    std::function<void(Show&)> onOpened;
    std::function<void(Show&)> onClosing;

private:
    std::string name;
    std::vector<std::string>& entries;
};

/** Binds the OSC ports of every offline show the manager opens to 127.0.0.1, before any opens
    (ports open on a timer, after the notification). */
class LoopbackOscBinder : public ShowManager::Listener
{
public:
    void showOpened(Show& show) override
    {
        if (auto* local = dynamic_cast<LocalShow*>(&show))
            local->getOSCManager().setBindAddress("127.0.0.1");
    }
    void showAboutToClose(Show&) override {}
};

/** HOME points at a folder of the test's own while this lives, so the user's documents folder,
    and the default shows folder in it, lie there. */
class ScopedHome
{
public:
    explicit ScopedHome(const juce::File& home)
    {
        if (const char* current = std::getenv("HOME"))
            previous = current;
        home.createDirectory();
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome()
    {
        if (previous.has_value())
            ::setenv("HOME", previous->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    std::optional<std::string> previous;
};

/** A settings file in the folder, as the application keeps one. */
inline std::unique_ptr<juce::PropertiesFile> makeSettings(const juce::File& folder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Selvane Orvik Lumeno";
    options.filenameSuffix = "settings";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    return std::make_unique<juce::PropertiesFile>(folder.getChildFile("test.settings"), options);
}

/** A ZIP archive of the entries (path and text), deflated. */
inline juce::MemoryBlock makeArchive(const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& [path, text] : entries)
        builder.addEntry(new juce::MemoryInputStream(text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 9,
                         path, juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream(out, nullptr);
    return out.getMemoryBlock();
}

/** A manager over scripted dialogs and a settings file in a temporary folder, with the default
    shows folder in a temporary home folder. */
class ManagerRig
{
public:
    explicit ManagerRig(std::optional<ExampleShowArchives> examples = std::nullopt)
        : home(temp.getChildFile("home"))
        , settings(makeSettings(temp.getFile()))
    {
        ShowManager::Services services{*settings, prompt, dialogs};
        if (examples.has_value())
            services.examples = *examples;
        manager = std::make_unique<ShowManager>(services);
        manager->addListener(&binder);
    }

    /** A follower added to the manager, writing into the journal. */
    JournalListener& follow(const std::string& tag)
    {
        auto& listener = followers.emplace_back(std::make_unique<JournalListener>(tag, journal));
        manager->addListener(listener.get());
        return *listener;
    }

    /** The default shows folder of the temporary home. */
    juce::File defaultShowsFolder() const { return temp.getChildFile("home/Documents/Selvane Orvik Shows"); }

    /** A saved show file of a show named `name` at `relativePath` in the temporary folder. */
    juce::File writeShow(const juce::String& relativePath, const juce::String& name)
    {
        const auto file = temp.getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        TestShow show;
        show.getShowReader().setName(name, nullptr);
        show.saveAs(file);
        return file;
    }

    LocalShow* currentLocal() const { return dynamic_cast<LocalShow*>(manager->getCurrentShow()); }

    /** Makes the current show dirty: gives it a name it did not have. */
    void touch()
    {
        manager->getShow().getShowReader().setName("Changed " + juce::String(++touches), nullptr);
    }

    TempFolder temp;
    ScopedHome home;
    std::unique_ptr<juce::PropertiesFile> settings;
    ScriptedSavePrompt prompt;
    ScriptedFileDialogs dialogs;
    std::vector<std::string> journal;
    std::vector<std::unique_ptr<JournalListener>> followers;
    LoopbackOscBinder binder;
    std::unique_ptr<ShowManager> manager;
    int touches = 0;
};

} // namespace selvane::test
