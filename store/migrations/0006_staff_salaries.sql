-- Step 6, staff_salaries: paid persons may be staff as well as instructors and may have a monthly
-- salary; earnings gain the source "salary"; salaries get their own expense account.

ALTER TABLE instructor ADD COLUMN kind TEXT NOT NULL DEFAULT 'instructor' CHECK (kind IN ('instructor', 'staff'));
ALTER TABLE instructor ADD COLUMN job_title TEXT;
ALTER TABLE instructor ADD COLUMN salary_dh INTEGER CHECK (salary_dh IS NULL OR salary_dh > 0);
ALTER TABLE instructor ADD COLUMN salary_start TEXT;
ALTER TABLE instructor ADD COLUMN salary_set_at TEXT;

DROP TRIGGER instructor_earning_immutable;
DROP TRIGGER instructor_earning_no_delete;

CREATE TABLE instructor_earning_v6 (
  id TEXT PRIMARY KEY,
  instructor_id TEXT NOT NULL REFERENCES instructor(id),
  group_id TEXT REFERENCES class_group(id),
  source TEXT NOT NULL CHECK (source IN ('payment', 'charge', 'session', 'fixed', 'salary', 'adjustment')),
  source_id TEXT,
  amount_dh INTEGER NOT NULL CHECK (amount_dh <> 0),
  description_ar TEXT NOT NULL,
  business_date TEXT NOT NULL,
  journal_entry_id TEXT NOT NULL REFERENCES journal_entry(id),
  created_at TEXT NOT NULL,
  UNIQUE (source, source_id, instructor_id)
);
INSERT INTO instructor_earning_v6(rowid, id, instructor_id, group_id, source, source_id, amount_dh, description_ar,
                                  business_date, journal_entry_id, created_at)
  SELECT rowid, id, instructor_id, group_id, source, source_id, amount_dh, description_ar,
         business_date, journal_entry_id, created_at
  FROM instructor_earning ORDER BY rowid;
DROP TABLE instructor_earning;
ALTER TABLE instructor_earning_v6 RENAME TO instructor_earning;
CREATE INDEX instructor_earning_instructor ON instructor_earning(instructor_id);
CREATE INDEX instructor_earning_group ON instructor_earning(group_id);

CREATE TRIGGER instructor_earning_immutable BEFORE UPDATE ON instructor_earning
BEGIN
  SELECT RAISE(ABORT, 'instructor earnings are append-only');
END;

CREATE TRIGGER instructor_earning_no_delete BEFORE DELETE ON instructor_earning
BEGIN
  SELECT RAISE(ABORT, 'instructor earnings are append-only');
END;

INSERT INTO account(code, name_ar, type) VALUES (5300, 'رواتب الموظفين', 'expense');
UPDATE account SET name_ar = 'أجور ورواتب مستحقة' WHERE code = 2100;
