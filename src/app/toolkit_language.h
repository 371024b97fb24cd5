// The toolkit's own texts in the interface language, for every program with a window.
#pragma once

#include <string>

namespace merix {

// The toolkit's own texts (file dialogs, their buttons, the standard buttons of message boxes)
// in the interface language `locale` ("zh_CN", "en"): Qt's translations from the system's
// translation folder, and the locale for numbers and dates. Replaces the translations an earlier
// call installed. False when the system has no translation for the locale (English needs none:
// it is the toolkit's own language).
bool useToolkitLanguage(const std::string& locale);

}  // namespace merix
