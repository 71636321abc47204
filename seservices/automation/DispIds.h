// Named dispatch ids, member names and codes of the CAD application's object
// model, as the program calls them, so that every late-bound call reads as what
// it does: automation::Get(app, seid::Application::ActiveDocumentType).
//
// Members the program calls by name carry their name here too (kName); members
// it calls by dispatch id carry the id, and the stand-in answers both. The
// file-properties component is called through its method tables; its "method
// N" is the member with dispatch id N of the interface named below.
#pragma once

#include "seservices/automation/Automation.h"

#include <cstdint>

namespace seid {

using automation::DispId;

/// Default member of every collection and of the dimension value.
constexpr DispId Default = 0;
/// The enumerator of a collection (an array of its items here).
constexpr DispId NewEnum = -4;

namespace Application {
constexpr const char* ProgId = "SolidEdge.Application";
constexpr DispId ActiveDocument = 2;
constexpr DispId ActiveEnvironment = 3; ///< text naming the current environment
constexpr DispId Environments = 23;
constexpr DispId DelayCompute = 73; ///< the batch flag set around variable writes
constexpr DispId ApplicationEvents = 75;
constexpr DispId ActiveDocumentType = 76;
constexpr DispId StartCommand = 79; ///< runs a numbered command
constexpr const char* Documents = "Documents";
} // namespace Application

namespace ApplicationEvents {
constexpr const char* AfterActiveDocumentChange = "AfterActiveDocumentChange";
constexpr const char* BeforeEnvironmentDeactivate = "BeforeEnvironmentDeactivate";
} // namespace ApplicationEvents

namespace Document {
constexpr const char* Type = "Type";
constexpr const char* Name = "Name";
constexpr const char* FullName = "FullName";
constexpr const char* Models = "Models";
constexpr const char* Variables = "Variables";
constexpr const char* Properties = "Properties";
constexpr const char* PropertyTableDefinitions = "PropertyTableDefinitions";
constexpr const char* RefPlanes = "RefPlanes";
constexpr const char* GetUserPhysicalProperties = "GetUserPhysicalProperties";
/// Assembly documents.
constexpr DispId SelectSet = 39;
constexpr DispId Occurrences = 16390;
constexpr DispId DocumentEvents = 71;
} // namespace Document

namespace DocumentEvents {
constexpr const char* SelectSetChanged = "SelectSetChanged";
} // namespace DocumentEvents

/// Collections answering "Count" and "Item" by name.
namespace Collection {
constexpr const char* Count = "Count";
constexpr const char* Item = "Item";
constexpr const char* Add = "Add";
} // namespace Collection

namespace SelectSet {
constexpr DispId Count = 3;
constexpr DispId Item = 0;
constexpr const char* RemoveAll = "RemoveAll";
} // namespace SelectSet

/// What a selection set holds: an occurrence, a reference or anything else.
namespace SelectedObject {
constexpr const char* Type = "Type";
constexpr const char* Name = "Name";
} // namespace SelectedObject

namespace Occurrences {
constexpr DispId Item = 0;
} // namespace Occurrences

namespace Occurrence {
constexpr const char* Name = "Name";
constexpr DispId OccurrenceDocument = 38;
} // namespace Occurrence

namespace Reference {
constexpr DispId Object = 4; ///< the occurrence the reference leads to
} // namespace Reference

namespace Model {
constexpr const char* Features = "Features";
constexpr const char* Recompute = "Recompute";
constexpr const char* ComputePhysicalProperties = "ComputePhysicalProperties";
constexpr const char* GetPhysicalProperties = "GetPhysicalProperties";
} // namespace Model

namespace Feature {
constexpr const char* Status = "Status";
constexpr const char* Name = "Name";
constexpr DispId GetProfiles = 4124; ///< count and profile slots, both by reference
constexpr DispId AttributeSets = 65529;
constexpr DispId IsAttributeSetPresent = 65532; ///< set name by reference
} // namespace Feature

namespace AttributeSets {
constexpr DispId Item = 0;
constexpr const char* Add = "Add";
} // namespace AttributeSets

namespace AttributeSet {
constexpr DispId Item = 0;
constexpr DispId Count = 65536;
} // namespace AttributeSet

namespace Attribute {
constexpr const char* Name = "Name";
constexpr const char* ValueByName = "Value";
constexpr DispId Value = 2;
constexpr DispId Type = 3;
} // namespace Attribute

namespace Profile {
constexpr DispId Elements2d = 12;
constexpr DispId Relations2d = 17;
constexpr DispId End = 100;                   ///< completion, with 1
constexpr DispId IsConstructionElement = 115; ///< the element test
} // namespace Profile

namespace Elements2d {
constexpr DispId Item = 0;
constexpr DispId Count = 3;
} // namespace Elements2d

namespace Relations2d {
constexpr const char* AddFix = "AddFix";
} // namespace Relations2d

namespace Element2d {
constexpr DispId AttributeSets = 65529;
constexpr DispId Place = 1610690567; ///< two doubles by reference
constexpr DispId Length = 12289;     ///< size in metres
} // namespace Element2d

namespace Variables {
constexpr DispId Item = 0;
constexpr DispId Add = 22;   ///< name, formula text, unit type
constexpr DispId Edit = 23;  ///< links an item (by name) to a formula (a variable name)
constexpr DispId Query = 27; ///< name pattern; "*" lists every variable and dimension
} // namespace Variables

namespace VariableList {
constexpr DispId Item = 0;
constexpr DispId Count = 50;
} // namespace VariableList

namespace Variable {
constexpr const char* Name = "Name";
constexpr const char* Formula = "Formula";
constexpr const char* ValueByName = "Value";
constexpr const char* TypeByName = "Type";
constexpr DispId UnitsType = 2; ///< the code compared with 16
constexpr DispId Value = 3;
constexpr DispId Type = 11; ///< object type
} // namespace Variable

namespace Dimension {
constexpr const char* TypeByName = "Type";
constexpr const char* ValueByName = "Value";
constexpr DispId Value = 0;
constexpr DispId Kind = 3;
constexpr DispId Marker = 23;
constexpr DispId VariableTableName = 17495;
} // namespace Dimension

namespace PropertySets {
constexpr DispId Item = 0; ///< set name or position from 1
constexpr DispId Count = 1;
} // namespace PropertySets

namespace PropertySet {
constexpr DispId Item = 0; ///< property name or position from 1
constexpr DispId Count = 1;
constexpr DispId Save = 5; ///< commits the set's changes
constexpr DispId Name = 6;
constexpr DispId Add = 8; ///< name, value
} // namespace PropertySet

namespace Property {
constexpr DispId Name = 1;
constexpr DispId Value = 2;
constexpr DispId TypeName = 3;
constexpr DispId Delete = 6;
} // namespace Property

namespace PropertyTableDefinitions {
constexpr const char* Count = "Count";
constexpr const char* Add = "Add";
} // namespace PropertyTableDefinitions

namespace PropertyTableDefinition {
constexpr const char* NameByName = "Name";
constexpr DispId Name = 3;
constexpr DispId Properties = 6;
} // namespace PropertyTableDefinition

namespace TableProperties {
constexpr DispId Item = 0;
constexpr DispId Count = 5;
constexpr DispId Add = 6; ///< name, type code by reference
} // namespace TableProperties

namespace TableProperty {
constexpr DispId Value = 0;
constexpr DispId Name = 3;
constexpr DispId Type = 4;
} // namespace TableProperty

namespace RefPlane {
constexpr const char* Global = "Global";
constexpr const char* GetRootPoint = "GetRootPoint"; ///< three doubles by reference
} // namespace RefPlane

namespace Environments {
constexpr DispId Item = 0;
} // namespace Environments

namespace Environment {
constexpr DispId CommandBars = 8;
} // namespace Environment

namespace CommandBars {
constexpr DispId Item = 0; ///< fails when there is no such bar
constexpr DispId Add = 7;  ///< name, position code
} // namespace CommandBars

namespace CommandBar {
constexpr DispId Controls = 3;
} // namespace CommandBar

namespace Controls {
constexpr DispId Item = 0; ///< position from 1
constexpr DispId Count = 2;
constexpr DispId Add = 4; ///< control type
} // namespace Controls

namespace Button {
constexpr DispId FirstText = 268500998;
constexpr DispId Switch2 = 268500999;
constexpr DispId MacroText = 268501007;
constexpr DispId SecondText = 268501012;
constexpr DispId Switch1 = 268501015;
constexpr DispId LoadPicture = 268501020; ///< bitmap path by reference
} // namespace Button

/// The file-properties component; member N is method N of its method table.
namespace FileProperties {
constexpr const char* ProgId = "SolidEdge.FileProperties";
constexpr DispId Open = 1; ///< file name
constexpr DispId Count = 2;
constexpr DispId Item = 3; ///< set name or position from 0
constexpr DispId Close = 4;
constexpr DispId Save = 5;
} // namespace FileProperties

namespace FilePropertySet {
constexpr DispId Count = 1;
constexpr DispId Item = 2; ///< property name or position from 0
constexpr DispId Name = 3;
constexpr DispId Save = 4; ///< commits the set
constexpr DispId Add = 5;  ///< name, value; returns the property
} // namespace FilePropertySet

namespace FileProperty {
constexpr DispId Name = 1;
constexpr DispId Value = 2;    ///< reads it; a put assigns it
constexpr DispId SetValue = 3; ///< assigns the value as a method
constexpr DispId Delete = 4;
constexpr DispId Id = 5;
} // namespace FileProperty

} // namespace seid

/// Codes of the object model.
namespace secode {

/// Document types (the document's "Type", the application's active-document type).
constexpr int32_t DocumentPart = 1;
constexpr int32_t DocumentDraft = 2;
constexpr int32_t DocumentAssembly = 3;
constexpr int32_t DocumentSheetMetal = 4;

/// Attribute type codes.
constexpr int32_t AttributeLong = 3;
constexpr int32_t AttributeDouble = 5;
constexpr int32_t AttributeText = 8;
constexpr int32_t AttributeBoolean = 11;

/// Object types.
constexpr int32_t ObjectDimension = 488188096;
constexpr int32_t ObjectVariable = 1984425411;
constexpr int32_t ObjectOccurrence = -1879909117; ///< 0x8FF2DD03
constexpr int32_t ObjectReference = -768828720;   ///< 0xD22C9AD0

/// Unit types of variables (the variable's code with dispatch id 2).
constexpr int32_t UnitsDistance = 1;
constexpr int32_t UnitsAngle = 2;
constexpr int32_t UnitsDensity = 16;

/// Dimension kinds whose variable takes the angle unit type.
constexpr int32_t DimensionKindAngular = 3;
constexpr int32_t DimensionKindAngularCoordinate = 7;

/// A feature in order.
constexpr int32_t FeatureStatusOk = 1216476310; ///< 0x4881F496

/// The numbered command run after a batch of variable writes.
constexpr int32_t CommandAfterVariableWrites = 32821;

/// Command bars and controls.
constexpr int32_t CommandBarPosition = 5;
constexpr int32_t ControlButton = 2;

/// Profile completion.
constexpr int32_t ProfileEndClosed = 1;

/// Property-table type codes.
constexpr int32_t TablePropertyDouble = 1;
constexpr int32_t TablePropertyText = 2;
constexpr int32_t TablePropertyInteger = 3;

} // namespace secode
