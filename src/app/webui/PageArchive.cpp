#include "app/webui/PageArchive.h"

#include "webhost/documents/DocumentProvider.h"

#include "PageArchiveData.h"

namespace selvane
{

namespace
{

// The stream reads the embedded bytes in place; the zip reads its directory once, here.
struct EmbeddedPage
{
    juce::MemoryInputStream stream{resources::page::webui_zip,
                                   static_cast<std::size_t>(resources::page::webui_zipSize), false};
    juce::ZipFile archive{stream};
};

EmbeddedPage& getEmbeddedPage()
{
    static EmbeddedPage page;
    return page;
}

} // namespace

std::optional<web::Resource> readPageEntry(const juce::String& name)
{
    return readArchiveEntry(getEmbeddedPage().archive, name);
}

juce::StringArray getPageEntryNames()
{
    auto& archive = getEmbeddedPage().archive;
    juce::StringArray names;
    for (int i = 0; i < archive.getNumEntries(); ++i)
        names.add(archive.getEntry(i)->filename);
    return names;
}

} // namespace selvane
