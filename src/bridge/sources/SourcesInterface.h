#pragma once

// The page's immersive sources: 26 functions that add and remove sources and set each property
// of one, always on the SOURCES collection of the current show. Between shows the reader stands
// on an empty collection of its own, so a call then changes no show; a source added then is
// dropped when the next show opens. No function answers: the page sees every change in the next
// "sources.json", which is written from getSourcesReader().
//
// The page's arguments are outside input. A call with too few arguments, a value of the wrong
// kind, a number that is not finite as a 32-bit float or a text outside its enum table changes
// nothing and is logged. A uuid that names no source changes nothing silently: the page may still
// show a source that another client has just removed. Message thread only.

#include "bridge/kit/WebOptions.h"
#include "model/immersive/SourcesReader.h"
#include "show/manager/ShowManager.h"

namespace selvane
{

class SourcesInterface : public web::OptionsBuilder<web::Options>, public ShowManager::Listener
{
public:
    /** Follows the application's show manager. */
    SourcesInterface();
    explicit SourcesInterface(ShowManager& manager);
    ~SourcesInterface() override;

    SourcesInterface(const SourcesInterface&) = delete;
    SourcesInterface& operator=(const SourcesInterface&) = delete;

    web::Options buildOptions(const web::Options& initialOptions) override;

    void showOpened(Show& show) override;
    void showAboutToClose(Show& show) override;

    /** The current show's sources, or the empty collection of no show. */
    const vt::immersive::SourcesReader& getSourcesReader() const { return sourcesReader; }

private:
    /** Name and colour of the input channel at the position; false when there is no show or no
        such channel. */
    bool copyFromInputChannel(vt::immersive::SourceReader& source, int position) const;

    ShowManager* showManager;
    vt::immersive::SourcesReader sourcesReader;
};

} // namespace selvane
