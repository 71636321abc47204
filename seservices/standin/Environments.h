// Environments of the stand-in application and their command bars, controls
// and buttons, as far as installing a program button needs them.
//
// Behaviour the callers rely on:
// - environments and command bars are found by name (letter case free);
//   a missing command bar fails with E_INVALIDARG;
// - "Add" on the command bars adds a bar (E_FAIL when the name exists);
//   "Add" on the controls adds a control of the given type at the end;
// - the button's picture method fails with E_FAIL when the bitmap file does
//   not exist, and otherwise remembers its path.
#pragma once

#include "seservices/standin/SessionJson.h"
#include "seservices/standin/StandinObject.h"

namespace standin {

class Control : public StandinObject {
public:
    explicit Control(int32_t type);
    int32_t Type() const { return type_; }
    const QString& MacroText() const { return macro_; }
    const QString& FirstText() const { return firstText_; }
    const QString& SecondText() const { return secondText_; }
    const QString& Picture() const { return picture_; }
    bool Switch1() const { return switch1_; }
    bool Switch2() const { return switch2_; }

    static std::shared_ptr<Control> FromJson(const JsonNode& node);
    QJsonObject ToJson() const;

private:
    int32_t type_;
    QString macro_;
    QString firstText_;
    QString secondText_;
    QString picture_;
    bool switch1_ = false;
    bool switch2_ = false;
};

using ControlPtr = std::shared_ptr<Control>;

class Controls : public Collection<Control> {
public:
    Controls();
};

class CommandBar : public StandinObject {
public:
    CommandBar(QString name, int32_t position);
    QString ItemName() const override { return name_; }
    int32_t Position() const { return position_; }
    const std::shared_ptr<standin::Controls>& ControlList() const { return controls_; }

    static std::shared_ptr<CommandBar> FromJson(const JsonNode& node);
    QJsonObject ToJson() const;

private:
    QString name_;
    int32_t position_;
    std::shared_ptr<standin::Controls> controls_;
};

using CommandBarPtr = std::shared_ptr<CommandBar>;

class CommandBars : public Collection<CommandBar> {
public:
    CommandBars();
    CommandBarPtr AddNew(const QString& name, int32_t position);
};

class Environment : public StandinObject {
public:
    explicit Environment(QString name);
    QString ItemName() const override { return name_; }
    const std::shared_ptr<standin::CommandBars>& Bars() const { return bars_; }

    static std::shared_ptr<Environment> FromJson(const JsonNode& node);
    QJsonObject ToJson() const;

private:
    QString name_;
    std::shared_ptr<standin::CommandBars> bars_;
};

using EnvironmentPtr = std::shared_ptr<Environment>;

class Environments : public Collection<Environment> {
public:
    Environments();
    /// The environments "Part", "SheetMetal", "Assembly" and "Detail", without bars.
    static std::shared_ptr<Environments> Standard();
};

} // namespace standin
