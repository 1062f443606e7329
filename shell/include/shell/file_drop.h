#pragma once
// Files dragged onto a widget from the system's file manager. Installed on the main
// window, it takes the drag-and-drop events the widget would get: a drag is accepted only
// while it carries an address of a local file or folder, and a drop hands what it carried
// to `onDrop` from the event loop, once the file manager has been told the drop is done
// (a box opened inside the drop would hold the file manager until answered).
#include <functional>
#include <vector>

#include <QList>
#include <QObject>
#include <QUrl>

#include "actions/dropped_files.h"

class QMimeData;
class QWidget;

namespace brimsel {

class FileDrop : public QObject {
public:
    using Handler = std::function<void(std::vector<DroppedItem>)>;

    // Lets `target` take drops and watches them; owned by `target`.
    FileDrop(QWidget& target, Handler onDrop);

    // What the addresses name, in their order: a local file (its path the way the system
    // writes it), a local folder, or something that is no file here (the address as given).
    static std::vector<DroppedItem> Items(const QList<QUrl>& urls);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool CarriesLocalFiles(const QMimeData* data);

    Handler onDrop_;
};

}  // namespace brimsel
