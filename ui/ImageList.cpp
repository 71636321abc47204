/*
 * Stores pictures in the order they are added, so the first gets position 1 and the vector index
 * is the position less one.
 */
#include "ui/ImageList.h"

#include <cassert>

namespace ui {

void ImageList::Add(const QString& key, const QImage& image) {
    assert(image.size() == imageSize_);
    images_.push_back({key, image});
}

QImage ImageList::Picture(int position) const {
    if (position < 1 || position > Count()) {
        return QImage();
    }
    return images_[static_cast<size_t>(position - 1)].image;
}

QImage ImageList::Picture(const QString& key) const {
    // Add does not check for duplicate keys, so the earliest entry with a matching key wins.
    for (const Entry& entry : images_) {
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0) {
            return entry.image;
        }
    }
    return QImage();
}

QString ImageList::Key(int position) const {
    if (position < 1 || position > Count()) {
        return QString();
    }
    return images_[static_cast<size_t>(position - 1)].key;
}

} // namespace ui
