// The toolkit's own texts (the context menu of a text box, dialog buttons)
// in German, as every other text the user sees, for the tool and the CAD
// host alike.
#pragma once

namespace ToolkitTexts {

/// Installs the toolkit's German translation into the running application
/// (once); false when it is not installed on the machine (Debian
/// qt6-translations-l10n), and the toolkit's texts then stay English.
bool InstallGerman();

} // namespace ToolkitTexts
