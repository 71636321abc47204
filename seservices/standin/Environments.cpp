/*
 * Models the command bar side of the application as a tree of automation objects: an environment
 * holds command bars, and a bar holds controls. The constructors register the members a client can
 * call, as lambdas that work on the object's own fields. The same tree is built from session JSON
 * by the FromJson functions and written back by ToJson, from the environment down to its controls.
 * Both ways end in the same item lists, so a bar or control added by a call also appears in the
 * next ToJson.
 */
#include "seservices/standin/Environments.h"

#include "seservices/automation/DispIds.h"

#include <QFileInfo>

namespace standin {

using automation::ToVariant;

// The lambdas capture this, so they belong to this one object and must not outlive it. Type has no
// setter, so a control keeps the type it was built with.
Control::Control(int32_t type) : StandinObject(QStringLiteral("Control")), type_(type) {
    AddProperty(QStringLiteral("Type"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(type_); });
    AddProperty(
        QStringLiteral("MacroText"), seid::Button::MacroText,
        [this](Args&) { return Variant(macro_); },
        [this](Args&, const Variant& value) { macro_ = value.toText(); });
    AddProperty(
        QStringLiteral("FirstText"), seid::Button::FirstText,
        [this](Args&) { return Variant(firstText_); },
        [this](Args&, const Variant& value) { firstText_ = value.toText(); });
    AddProperty(
        QStringLiteral("SecondText"), seid::Button::SecondText,
        [this](Args&) { return Variant(secondText_); },
        [this](Args&, const Variant& value) { secondText_ = value.toText(); });
    AddProperty(
        QStringLiteral("Switch1"), seid::Button::Switch1,
        [this](Args&) { return Variant(switch1_); },
        [this](Args&, const Variant& value) { switch1_ = value.toBool(); });
    AddProperty(
        QStringLiteral("Switch2"), seid::Button::Switch2,
        [this](Args&) { return Variant(switch2_); },
        [this](Args&, const Variant& value) { switch2_ = value.toBool(); });
    // The file is only looked up, not opened as a picture: an existing file is accepted whatever
    // it contains, while a directory or an empty path fails. The check comes before the
    // assignment, so a failed call keeps the earlier picture.
    AddMethod(QStringLiteral("LoadPicture"), seid::Button::LoadPicture, [this](Args& args) {
        const QString path = Arg(args, 0).toText();
        const QFileInfo file(path);
        if (path.isEmpty() || !file.isFile()) {
            Fail(automation::E_FAIL, QStringLiteral("Bilddatei \"%1\" nicht gefunden").arg(path));
        }
        picture_ = path;
        return Variant();
    });
}

// Sets the fields directly instead of going through the members, so the picture path is not
// checked against the disk here as LoadPicture does. A node without "type" gives a ControlButton.
std::shared_ptr<Control> Control::FromJson(const JsonNode& node) {
    auto control = std::make_shared<Control>(node.integer("type", secode::ControlButton));
    control->macro_ = node.text("macro");
    control->firstText_ = node.text("firstText");
    control->secondText_ = node.text("secondText");
    control->picture_ = node.text("picture");
    control->switch1_ = node.flag("switch1");
    control->switch2_ = node.flag("switch2");
    return control;
}

QJsonObject Control::ToJson() const {
    return QJsonObject{
        {QStringLiteral("type"), type_},           {QStringLiteral("macro"), macro_},
        {QStringLiteral("firstText"), firstText_}, {QStringLiteral("secondText"), secondText_},
        {QStringLiteral("picture"), picture_},     {QStringLiteral("switch1"), switch1_},
        {QStringLiteral("switch2"), switch2_}};
}

Controls::Controls()
    : Collection<Control>(QStringLiteral("Controls"),
                          {seid::Controls::Count, seid::Controls::Item, 1}) {
    // The client gets the same object that the list holds, so the texts and macro it sets
    // afterwards are what ToJson writes.
    AddMethod(QStringLiteral("Add"), seid::Controls::Add, [this](Args& args) {
        auto control = std::make_shared<Control>(Arg(args, 0).toLong());
        items.push_back(control);
        return ToVariant(control);
    });
}

CommandBar::CommandBar(QString name, int32_t position)
    : StandinObject(QStringLiteral("CommandBar")), name_(std::move(name)), position_(position),
      controls_(std::make_shared<standin::Controls>()) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(name_); });
    AddProperty(QStringLiteral("Controls"), seid::CommandBar::Controls,
                [this](Args& args) { return Collect(controls_, args); });
}

// Controls keep the order of the file. Whether the bar's name is already taken is checked by
// Environment::FromJson, since a bar does not know its neighbours.
std::shared_ptr<CommandBar> CommandBar::FromJson(const JsonNode& node) {
    auto bar = std::make_shared<CommandBar>(node.requiredText("name"),
                                            node.integer("position", secode::CommandBarPosition));
    for (const JsonNode& c : node.children("controls")) {
        bar->controls_->items.push_back(Control::FromJson(c));
    }
    return bar;
}

QJsonObject CommandBar::ToJson() const {
    QJsonArray controls;
    for (const ControlPtr& c : controls_->items) {
        controls.append(c->ToJson());
    }
    return QJsonObject{{QStringLiteral("name"), name_},
                       {QStringLiteral("position"), position_},
                       {QStringLiteral("controls"), controls}};
}

CommandBars::CommandBars()
    : Collection<CommandBar>(QStringLiteral("CommandBars"),
                             {automation::DISPID_UNKNOWN, seid::CommandBars::Item, 1}) {
    AddMethod(QStringLiteral("Add"), seid::CommandBars::Add, [this](Args& args) {
        // The position is optional: Add("Tools") uses CommandBarPosition, Add("Tools", 2) stores
        // 2.
        const int32_t position = HasArg(args, 1) ? args[1].toLong() : secode::CommandBarPosition;
        return ToVariant(AddNew(Arg(args, 0).toText(), position));
    });
}

// Fails before anything is created, so a refused name leaves the list as it was.
CommandBarPtr CommandBars::AddNew(const QString& name, int32_t position) {
    if (name.isEmpty() || Find(name)) {
        Fail(automation::E_FAIL,
             QStringLiteral("Befehlsleiste \"%1\" leer oder doppelt").arg(name));
    }
    auto bar = std::make_shared<CommandBar>(name, position);
    items.push_back(bar);
    return bar;
}

Environment::Environment(QString name)
    : StandinObject(QStringLiteral("Environment")), name_(std::move(name)),
      bars_(std::make_shared<standin::CommandBars>()) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(name_); });
    AddProperty(QStringLiteral("CommandBars"), seid::Environment::CommandBars,
                [this](Args& args) { return Collect(bars_, args); });
}

std::shared_ptr<Environment> Environment::FromJson(const JsonNode& node) {
    auto environment = std::make_shared<Environment>(node.requiredText("name"));
    for (const JsonNode& b : node.children("commandBars")) {
        auto bar = CommandBar::FromJson(b);
        // A bar read from the file already carries its controls, so it is pushed directly instead
        // of through AddNew. The duplicate check is therefore repeated here, and it reports the
        // error at the bar's node.
        if (environment->bars_->Find(bar->ItemName())) {
            b.fail(QStringLiteral("name"), QStringLiteral("doppelt"));
        }
        environment->bars_->items.push_back(bar);
    }
    return environment;
}

QJsonObject Environment::ToJson() const {
    QJsonArray bars;
    for (const CommandBarPtr& b : bars_->items) {
        bars.append(b->ToJson());
    }
    return QJsonObject{{QStringLiteral("name"), name_}, {QStringLiteral("commandBars"), bars}};
}

Environments::Environments()
    : Collection<Environment>(QStringLiteral("Environments"),
                              {automation::DISPID_UNKNOWN, seid::Environments::Item, 1}) {}

std::shared_ptr<Environments> Environments::Standard() {
    auto environments = std::make_shared<Environments>();
    // The order here is the order of the items: a client going through the collection meets "Part"
    // first.
    for (const char* name : {"Part", "SheetMetal", "Assembly", "Detail"}) {
        environments->items.push_back(std::make_shared<Environment>(QString::fromLatin1(name)));
    }
    return environments;
}

} // namespace standin
