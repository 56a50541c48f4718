#pragma once

// The application's show manager, for bridges built by the web host without arguments.

namespace selvane
{

class ShowManager;

/** The running application's show manager; an application object must exist (contract). */
ShowManager& applicationShowManager();

} // namespace selvane
