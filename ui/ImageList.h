// ImageList: pictures of one size, each with a key, at positions from 1, as
// the toolbar and the button installation take them.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

namespace ui {

class ImageList {
public:
    explicit ImageList(QSize imageSize) : imageSize_(imageSize) {}

    QSize ImageSize() const { return imageSize_; }
    int Count() const { return static_cast<int>(images_.size()); }

    /// Adds a picture at the next position; it must have the list's size.
    void Add(const QString& key, const QImage& image);
    /// The picture at `position` (from 1); a null image outside 1..Count.
    QImage Picture(int position) const;
    /// The picture whose key equals `key` (letter case free); null when none.
    QImage Picture(const QString& key) const;
    /// Key of the picture at `position`; empty outside 1..Count.
    QString Key(int position) const;

private:
    struct Entry {
        QString key;
        QImage image;
    };
    QSize imageSize_;
    std::vector<Entry> images_;
};

} // namespace ui
