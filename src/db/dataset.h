// db/dataset.h: TIBQuery, a query over a Firebird database with its whole
// result in memory, navigable and editable, with cached updates.
//
// How page code uses this
// -----------------------
//   auto& q = UserSession()->QPesquisa;          // a db::TIBQuery
//   q.Close();
//   q.SQL.Clear();
//   q.SQL.Add("SELECT * FROM MEDICOS");
//   q.SQL.Add("WHERE CODMEDICO=:COD");           // values are bound, never spliced (*)
//   q.ParamByName("COD").SetAsInteger(cod);
//   q.Open();                                    // runs it and fetches every row
//   for (q.First(); !q.Eof(); q.Next())
//       html += Escape(q.FieldByName("NOME").AsString());
//
//   auto& s = *UserSession();
//   s.QHoraAgenda.Open();
//   s.QHoraAgenda.Append();                      // key from the generator, then AfterInsert
//   s.QHoraAgendaHORA.SetAsString("08:30");      // fields convert and check their texts
//   s.QHoraAgenda.Post();                        // cached; AfterPost applies it
//   s.TsPadrao.EnsureActive(); s.TsPadrao.CommitRetaining();   // the commit step
//
// (*) Except where the statement's text is fixed with a code written into it:
// the agenda's doctor look-ups and calendar events (AbreAgenda and
// OpenCalendarEvents in calendar_script.cpp, the booking dialog's doctor in
// booking.cpp) and the details dialog (details.cpp) end with an int written
// as decimal digits (rtl::IntToStr), never with text from the browser.
//
// Grids and lookup lists read row N without moving the cursor:
//   for (int n = 1; n <= q.RecordCount(); ++n) q.FieldByName("NOME").AsStringAt(n);
//
// Rules (what pages may rely on):
// - Closed or open; an open query has a current row (none when empty) and is
//   browsing (dsBrowse), editing it (dsEdit) or holding a started row (dsInsert).
// - Open() on an open query does nothing; Close() discards a row being edited
//   or started. Changing SQL closes the query.
// - Insert()/Append() and every move (First, Last, Next, Prior, MoveBy,
//   SetRecNo) first finish a row being edited or started: posted when one of
//   its fields was set, discarded otherwise. Edit() while editing does nothing;
//   Edit() on an empty result starts a new row.
// - Starting a row draws the key from GeneratorField (when set and the key is
//   empty) with "SELECT GEN_ID(<generator>, <increment>) FROM RDB$DATABASE" in
//   the query's transaction, then runs AfterInsert. Values set by AfterInsert
//   count as changes; the drawn key does not.
// - Post(): a cached query keeps the row as a pending change and then runs
//   AfterPost (the session's handlers call ApplyUpdates there). A query that is
//   not cached writes at once through its UpdateObject. Cancel() discards.
// - ApplyUpdates() sends the pending changes, in order, through UpdateObject's
//   insert/modify/delete statements in the query's transaction; it does not
//   commit. On failure the failed change and those after it stay pending.
// - OnCalcFields computes calculated fields for every fetched row and again
//   whenever a field of the row being edited or started is set.
// - A detail (SetMasterSource) takes each parameter that has the name of a
//   master field from the master's current row, and while open re-runs when
//   the master opens or its current row changes.
// - Eof()/Bof() as usual: Next() on the last row sets Eof and stays there.
//   RecNo() is 1-based (0 when empty).
//
// Failures: database errors arrive as db::DatabaseError with the database's
// message; misuse (post while browsing, unknown field, closed query) as
// db::DataSetError naming the query or field.
//
// Ownership: the query owns its fields, its prepared statement and its rows.
// It must not outlive its database or transaction (the session module
// declares them first). One thread at a time: the session's request lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/field.h"
#include "db/params.h"
#include "db/strings_list.h"

namespace db {

class TIBDatabase;
class TIBTransaction;
class TIBUpdateSQL;
class TDataSource;
class Statement;
struct RowArena;
struct EditValue;
struct Cell;
struct Change;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

// Key generator of a query: the key field gets GEN_ID(Generator, IncrementBy)
// when a new row is started and the field is still empty.
struct TIBGeneratorField {
  std::string Generator;
  std::string Field;
  int IncrementBy = 1;
};

class TIBQuery {
 public:
  using Handler = std::function<void(TIBQuery&)>;

  explicit TIBQuery(std::string name = "Query");
  ~TIBQuery();
  TIBQuery(const TIBQuery&) = delete;
  TIBQuery& operator=(const TIBQuery&) = delete;

  // --- Components --------------------------------------------------------
  std::string Name;  // used in messages, e.g. "QPaciente"
  void SetDatabase(TIBDatabase* database);
  TIBDatabase* Database() const { return database_; }
  // Defaults to the database's default transaction when not set.
  void SetTransaction(TIBTransaction* transaction);
  TIBTransaction* Transaction() const;

  TStrings SQL;                // the statement's lines; a change closes the query
  bool CachedUpdates = false;  // posted rows wait in the cache until applied
  bool ParamCheck = true;      // :NAME in the text are parameters
  TIBGeneratorField GeneratorField;
  void SetUpdateObject(TIBUpdateSQL* update_object) { update_object_ = update_object; }
  TIBUpdateSQL* UpdateObject() const { return update_object_; }
  // Master link: parameters named like the master's fields follow it.
  void SetMasterSource(TDataSource* master);
  TDataSource* MasterSource() const { return master_; }

  Handler AfterOpen;
  Handler AfterInsert;
  Handler AfterPost;
  Handler AfterDelete;
  Handler AfterScroll;
  Handler OnCalcFields;

  // --- Fields ------------------------------------------------------------
  // Declares a persistent field bound by column name at open. A query with
  // persistent fields binds only those: further columns are ignored, and a
  // missing or incompatible column makes Open() fail naming the field.
  // size: characters for text, scale for ftBCD. name defaults to Name+column.
  TField& AddField(std::string field_name, TFieldType type, int size = 0, std::string name = {});
  // A calculated field (numeric or date types), set by OnCalcFields.
  TField& AddCalcField(std::string field_name, TFieldType type, std::string name = {});
  TField& FieldByName(std::string_view field_name);
  TField* FindField(std::string_view field_name);
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int index) { return *fields_.at(static_cast<std::size_t>(index)); }

  // --- Parameters --------------------------------------------------------
  TParam& ParamByName(std::string_view name);
  TParams& Params();

  // --- Open and close ----------------------------------------------------
  void Open();
  void Close();
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool active) { active ? Open() : Close(); }
  void Prepare();
  void Unprepare();
  bool Prepared() const;
  // Runs a statement that returns no rows (insert, update, DDL). Returns the
  // number of rows it affected.
  int64_t ExecSQL();
  int64_t RowsAffected() const { return rows_affected_; }

  // --- Navigation --------------------------------------------------------
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves by n rows (negative: back), stopping at the first or last row;
  // returns how many rows it really moved.
  int MoveBy(int n);
  bool Eof() const;
  bool Bof() const;
  int RecNo() const;
  void SetRecNo(int rec_no);
  int RecordCount() const;
  bool IsEmpty() const { return RecordCount() == 0; }
  void FetchAll() {}  // every row is fetched at Open()

  // --- Editing -----------------------------------------------------------
  TDataSetState State() const { return state_; }
  bool Modified() const { return modified_; }
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Posts a changed row being edited or started, discards an unchanged one.
  void CheckBrowseMode();
  bool UpdatesPending() const;
  void ApplyUpdates();
  // Forgets the pending changes without writing them (the rows stay as posted).
  void CancelUpdates();

  // --- For the layer's own classes ---------------------------------------
  struct Impl;
  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);
  void MasterChanged();     // the master's current row changed
  void TransactionEnded();  // Commit/Rollback: closes the query
  void DatabaseClosing();   // frees the prepared statement

 private:
  friend class TField;
  Cell CurrentCell(const TField& f) const;
  Cell RowCell(const TField& f, int rec_no) const;
  void StoreValue(TField& f, EditValue value);
  void ApplyChange(Change& change);
  uint8_t* EncodeFetched();
  uint8_t* EncodeEdit(const std::vector<EditValue>& values);
  std::vector<EditValue> DecodeRow(const uint8_t* row) const;
  void RegisterTransaction(TIBTransaction* t);
  void CheckActive() const;
  void BeginNewRow(bool append);
  void FinishNewRowSetup();
  void MoveTo(int index);
  void RowChanged();
  void RunCalcFields();
  void BindFields();
  void FieldChanged(TField& field);

  std::unique_ptr<Impl> impl_;
  TIBDatabase* database_ = nullptr;
  TIBTransaction* transaction_ = nullptr;
  TIBUpdateSQL* update_object_ = nullptr;
  TDataSource* master_ = nullptr;
  std::vector<TDataSource*> sources_;
  std::vector<TIBTransaction*> registered_;  // transactions told about this query
  std::vector<std::unique_ptr<TField>> fields_;
  bool persistent_ = false;  // fields declared by AddField/AddCalcField
  TDataSetState state_ = dsInactive;
  bool modified_ = false;
  int64_t rows_affected_ = 0;
};

using TDataSet = TIBQuery;

}  // namespace db
