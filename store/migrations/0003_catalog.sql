-- Step 3, catalog: catalogue editing columns, generated class sessions, and the change journal
-- rebuilt so that it also records deletions.

ALTER TABLE room ADD COLUMN status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'archived'));
ALTER TABLE course ADD COLUMN description TEXT;
ALTER TABLE course ADD COLUMN updated_at TEXT;
ALTER TABLE class_group ADD COLUMN pay_rule TEXT;
ALTER TABLE class_group ADD COLUMN updated_at TEXT;

CREATE INDEX schedule_slot_group ON schedule_slot(group_id);
CREATE INDEX schedule_slot_room_day ON schedule_slot(room_id, weekday);

CREATE TABLE session (
  id TEXT PRIMARY KEY,
  group_id TEXT NOT NULL REFERENCES class_group(id),
  date TEXT NOT NULL,
  start_time TEXT NOT NULL,
  end_time TEXT NOT NULL,
  room_id TEXT REFERENCES room(id),
  status TEXT NOT NULL DEFAULT 'scheduled' CHECK (status IN ('scheduled', 'held', 'cancelled')),
  minutes INTEGER NOT NULL CHECK (minutes > 0),
  created_at TEXT NOT NULL,
  CHECK (end_time > start_time)
);
CREATE INDEX session_date ON session(date);
CREATE INDEX session_group_date ON session(group_id, date);

DROP TRIGGER change_journal_no_update;
DROP TRIGGER change_journal_no_delete;

CREATE TABLE change_journal_v3 (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  hlc TEXT NOT NULL,
  device_series TEXT NOT NULL,
  user_id TEXT,
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  op TEXT NOT NULL CHECK (op IN ('insert', 'update', 'delete', 'reverse', 'void', 'seal')),
  fields TEXT NOT NULL DEFAULT '{}',
  tx_id TEXT NOT NULL
);
INSERT INTO change_journal_v3(seq, hlc, device_series, user_id, entity, entity_id, op, fields, tx_id)
  SELECT seq, hlc, device_series, user_id, entity, entity_id, op, fields, tx_id
  FROM change_journal ORDER BY seq;
DROP TABLE change_journal;
ALTER TABLE change_journal_v3 RENAME TO change_journal;
CREATE INDEX change_journal_entity ON change_journal(entity, entity_id);

CREATE TRIGGER change_journal_no_update BEFORE UPDATE ON change_journal
BEGIN
  SELECT RAISE(ABORT, 'the change journal is append-only');
END;

CREATE TRIGGER change_journal_no_delete BEFORE DELETE ON change_journal
BEGIN
  SELECT RAISE(ABORT, 'the change journal is append-only');
END;
