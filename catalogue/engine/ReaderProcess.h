// The Jet reader process: libmdb does not survive every damaged file (it
// crashes, overruns buffers or loops without end), so a Jet or ACE file is
// read by the helper program stelvarn-jetreader, never in the program itself.
//
// The helper is started and ended through HelperProcess: it inherits standard
// input and error on /dev/null, standard output a pipe for its answer, and as
// the handed descriptor the file into which it writes the finished database
// image: a new image file of the catalogue cache (so that nothing needs to be
// copied into the cache afterwards), else an anonymous shared-memory file. It ends with its parent
// and is bounded by a CPU-time limit of its own; the parent's wait is bounded by ReaderTimeLimitMs.
// On every way out of RunJetReader the helper has ended and been reaped.
#pragma once

#include "catalogue/engine/DatabaseImage.h"

#include <QString>

#include <cstdint>

namespace engine {

/// The helper's file name.
inline constexpr const char* ReaderProgramName = "stelvarn-jetreader";

/// The path of the helper program; empty when none is found.
QString ReaderProgramPath();

/// How long the parent waits for the reader of a file of `fileSize` bytes, in
/// milliseconds: 5 s, plus 1 s for every 5 MiB. A sound 27 MB catalogue reads
/// in about half a second, so this is generous for sound files and finite for
/// damaged ones. The helper's CPU-time limit is the same, rounded up to whole
/// seconds.
int64_t ReaderTimeLimitMs(int64_t fileSize);

/// The finished database image, whether it is the one in the image file the
/// caller gave (at CatalogueCache::ImageOffset) rather than in shared memory,
/// and its CatalogueCache::ImageHash, which the helper takes beside writing
/// the image.
struct ReaderImage {
    DatabaseImage image;
    bool inImageFile = false;
    uint64_t hash = 0;
};

/// Reads the Jet/ACE file at `path` (its header checked by the caller) in the
/// helper and returns the finished database image: the tables with their Jet
/// column types and the catalogue indexes. `imageFile`, when not -1, is a file
/// open for reading and writing (a CatalogueCache::NewImage) that the helper
/// writes the image into; when it cannot (a full disk), the file is read once
/// more into shared memory. Throws DatabaseError naming the file: damaged
/// (the helper's own reason, or that it ended without an answer), the time
/// limit reached, the helper missing or not startable.
ReaderImage RunJetReader(const QString& path, int imageFile = -1);

/// The helper's side (its main): takes the arguments HelperProcess::Run
/// passes and the file's path, reads the file and answers on standard output.
/// Returns the exit status.
int ReaderMain(int argc, char* argv[]);

} // namespace engine
