/*
 * Reaches the show manager through the application singleton, whose existence is checked as a
 * contract.
 */
#include "bridge/kit/ShowManagerAccess.h"

#include "common/contracts/Contracts.h"
#include "show/access/Apps.h"

namespace selvane
{

ShowManager& applicationShowManager()
{
    auto* apps = Apps::getInstance();
    Expects(apps != nullptr);
    return apps->getShowManager();
}

} // namespace selvane
