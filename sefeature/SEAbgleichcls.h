// SEAbgleichcls: the drift check ("Abgleich") of the active assembly. It
// walks every occurrence of the assembly (through its sub-assemblies), reads
// each placed part once however often it occurs, and compares a part that
// carries a stock feature and a stored record with that record in the
// current catalogue: the values "do" would write for it, with the part's own
// length kept. On request it brings chosen parts up to date with those very
// writes.
//
// The check reads and writes through its own CAD object, attached without
// following the CAD application's events, so the window's target and its
// refresh on a selection change stay as they are. The shared state that
// identifying a part and loading its stock type use is saved before each
// part and put back after it: between two steps the window's state is its
// own again. The work runs step by step (CheckNext, Update) so the window can
// show progress and stop between two parts. User-interface thread only.
#pragma once

#include "catalogue/modAppCatalogue.h"
#include "sefeature/PlannedWrites.h"
#include "seservices/automation/Automation.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class SEGetFeatcls;

class SEAbgleichcls {
public:
    /// One value that differs: what it is, the part's value and the
    /// catalogue's, as the user reads them.
    struct Abweichung {
        QString What;
        QString Old;
        QString New;
    };

    /// What the check found for a part.
    enum class Befund {
        Offen,            ///< not read yet
        OhneDaten,        ///< no stock feature or no stored record: not compared
        Gleich,           ///< matches its stored record
        Abweichend,       ///< differs; Differences says where
        NichtImKatalog,   ///< the stored record is no longer in the catalogue
        NichtFreigegeben, ///< the stored record is no longer released
        Fehler            ///< could not be read; Reason says why
    };

    /// What "Aktualisieren" did to a part.
    enum class Stand {
        Unberuehrt,    ///< not written
        Aktualisiert,  ///< brought up to date
        Fehlgeschlagen ///< the write failed; Reason says why
    };

    /// A part of the assembly: its document and where it occurs.
    struct Teil {
        automation::ObjectPtr Document;
        QString Name;            ///< the document's name
        QString Key;             ///< what tells two documents apart (its full name)
        QStringList Occurrences; ///< every occurrence, sub-assemblies as "Unter.asm:1/Rohr.par:1"
        QString TypeKey;
        int32_t ItemId = 0;
        Befund Result = Befund::Offen;
        Stand Update = Stand::Unberuehrt;
        QString Reason;
        std::vector<Abweichung> Differences;
    };

    SEAbgleichcls();
    ~SEAbgleichcls();
    SEAbgleichcls(const SEAbgleichcls&) = delete;
    SEAbgleichcls& operator=(const SEAbgleichcls&) = delete;

    /// Attaches to the running CAD application and lists the parts of its
    /// active assembly (nothing read yet). False, with the reason in
    /// LastMessage, when no assembly is active or its occurrences cannot be
    /// read.
    bool Start();

    /// The parts in the order of their first occurrence.
    const std::vector<Teil>& Parts() const { return parts_; }
    /// How many parts have been read so far.
    int Checked() const { return next_; }
    bool Finished() const { return next_ >= static_cast<int>(parts_.size()); }
    /// Reads and compares the next part. False when every part was read.
    bool CheckNext();

    /// Brings part `index` up to date with the writes of "do" for its stored
    /// record, keeping its own length; only a part found Abweichend is
    /// written. True when it was written and reads back as matching. A part
    /// whose write fails keeps what it had (the values written before the
    /// failure are written back) and is marked Fehlgeschlagen with the
    /// reason; nothing else is touched.
    bool Update(int index);

    /// Counts of the parts read so far.
    int Count(Befund result) const;

private:
    /// Collects the parts under `assembly`, `path` naming it from the top
    /// ("" for the active assembly); `open` are the assemblies on the way
    /// down, so a loop ends instead of going round.
    void walk(const automation::ObjectPtr& assembly, const QString& path,
              std::vector<QString>& open);
    /// Reads part `part` and compares it; the result goes into the part.
    void check(Teil& part);
    /// Identifies `part`, looks its stored record up and plans the writes of
    /// "do" for it with the part's own length: the plan, or empty with the
    /// part's Result and Reason saying why there is none. `item` and `bend`
    /// receive the record and the sheet's bend choice the plan is made of.
    std::optional<PlannedWrites::Plan> plan(Teil& part, std::optional<modApp::ChosenItem>& item,
                                            std::optional<PlannedWrites::BendChoice>& bend);
    /// The writes of "do" from `planned`, in its order; false when one fails.
    bool carryOut(const PlannedWrites::Plan& planned,
                  const std::optional<PlannedWrites::BendChoice>& bend);
    /// Writes back the old value of every entry of `planned` that changes.
    void restore(const PlannedWrites::Plan& planned);
    /// True when every value `before` could read reads the same in `after`.
    static bool sameOldValues(const PlannedWrites::Plan& before, const PlannedWrites::Plan& after);
    /// The entries of `planned` that change, as the user reads them.
    static std::vector<Abweichung> differencesOf(const PlannedWrites::Plan& planned);

    std::unique_ptr<SEGetFeatcls> se_;
    std::vector<Teil> parts_;
    int next_ = 0;
};
