#pragma once

// The kind of an open show and the result and reason enums of the show life cycle. They live in
// the model because the abstract Show uses them and the Core link's remote show, the show
// manager and the bridges all pass them on.

#include <cstdint>

namespace selvane
{

/** Where a show lives: edited here and saved to a show file, or on the Core and mirrored. */
enum class ShowType : std::int32_t
{
    local = 1, ///< every local show, also one without a file and an opened example show
    remote = 2 ///< a show that lives on the Core
};

/** The outcome of saving a show. */
enum class SaveResult : int
{
    success = 0,
    failure = 1,                  ///< failed or not saved
    savedWithoutSomeSnapshots = 2 ///< saved; snapshot files whose names would lead elsewhere were left out
};

/** True for both outcomes in which the show was saved. */
constexpr bool wasSaved(SaveResult result)
{
    return result != SaveResult::failure;
}

/** The outcome of closing a show. */
enum class CloseResult : int
{
    closed = 0, ///< closed, or nothing to close
    cancelled = 1
};

/** The outcome of asking the user whether to save changes. */
enum class SavePopupResult : int
{
    proceed = 0, ///< saved, discarded or not asked
    cancelled = 1,
    saveFailed = 2
};

/** Why the user is asked whether to save changes; selects the question's text. */
enum class SavePopupReason : int
{
    newShow = 0,
    openingAnotherShow = 1,
    closingCurrentShow = 2,
    closingApplication = 3
};

} // namespace selvane
