// Fuzz target of the settings file (IniDocument, INIcls and the window
// rectangle of modMain). For every input, taken as the content of
// VOZevada.ini:
// - round trip: the document of the bytes gives back exactly those bytes;
// - load: the values the program reads (Global keys, the window section)
//   come out without a crash;
// - rectangle save through modMain::SaveWindowRect on a real file: every byte
//   before and after the window section's content stays, the Global keys read
//   the same, and the rectangle reads back as saved.
// A broken property aborts, which libFuzzer and the replay driver report.
#include "app/INIcls.h"
#include "app/IniDocument.h"
#include "app/SharedState.h"
#include "app/modMain.h"

#include "fuzz/FuzzSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool holds, const char* property) {
    if (!holds) {
        fuzzsupport::Broken(property);
    }
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    require(file.open(QIODevice::ReadOnly), "Testdatei lesbar");
    return file.readAll();
}

QStringList globalValues(INIcls& ini, const QString& path) {
    QStringList values;
    for (const char* key : {"MDB", "Info", "Log", "DbPassword"}) {
        values << ini.GetVal(path, QStringLiteral("Global"), QLatin1String(key));
    }
    return values;
}

/// A small number from the input, so the saved rectangle's width and height
/// fit the 32-bit lines.
int32_t smallNumber(const uint8_t* data, size_t size, size_t at) {
    int16_t value = 0;
    if (size >= at + 2) {
        std::memcpy(&value, data + at, 2);
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const IniDocument document = IniDocument::FromBytes(bytes);
    require(document.ToBytes() == bytes, "Laden und Speichern behält jedes Byte");

    const QString path = fuzzsupport::WriteInput(QStringLiteral("VOZevada.ini"), bytes);
    INIcls ini;
    const QStringList global = globalValues(ini, path);
    for (const QString& value : global) {
        require(value.size() <= 254, "Werte höchstens 254 Zeichen");
    }
    modMain::IniFile = std::make_shared<INIcls>();
    modMain::IniPath = path;
    (void)modMain::LoadWindowRect();
    (void)ini.GetArr(path, AppTitle);

    const int32_t left = smallNumber(data, size, 0);
    const int32_t top = smallNumber(data, size, 2);
    const int32_t width = smallNumber(data, size, 4);
    const int32_t height = smallNumber(data, size, 6);
    const auto section = document.SectionContentBytes(AppTitle);
    modMain::SaveWindowRect(left, top, left + width, top + height);
    const QByteArray saved = readFile(path);
    if (section) {
        require(saved.left(section->first) == bytes.left(section->first),
                "alles vor dem Fensterabschnitt bleibt");
        require(saved.endsWith(bytes.mid(section->second)),
                "alles nach dem Fensterabschnitt bleibt");
    } else {
        // An odd last byte of a UTF-16 file (no character) stays last.
        const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
        const bool oddByte = utf16 && bytes.size() % 2 != 0;
        require(saved.startsWith(oddByte ? bytes.chopped(1) : bytes) &&
                    (!oddByte || saved.endsWith(bytes.right(1))),
                "ein neuer Fensterabschnitt kommt ans Ende");
    }
    require(globalValues(ini, path) == global, "Global liest sich wie vorher");
    require(modMain::LoadWindowRect() == (WindowRect{left, top, width, height}),
            "das Rechteck liest sich wie gespeichert");
    modMain::IniFile.reset();
    return 0;
}
