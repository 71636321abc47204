// A catalogue cache of the test run's own. Opening a catalogue writes its
// image into the user's cache folder, and the tests open many catalogues in
// temporary folders; pointing XDG_CACHE_HOME at a temporary folder that is
// removed at the end keeps them out of the user's real cache. Processes the
// tests start (the program, the catalogue tool, the reader helper) inherit it.
// Used by the entry of every test executable that opens catalogues.
#pragma once

#include <QFile>
#include <QTemporaryDir>

namespace testsupport {

class PrivateCacheFolder {
public:
    PrivateCacheFolder() {
        if (folder_.isValid()) {
            qputenv("XDG_CACHE_HOME", QFile::encodeName(folder_.path()));
        }
    }

private:
    QTemporaryDir folder_;
};

} // namespace testsupport
