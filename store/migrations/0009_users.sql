-- Step 9, users (run with foreign-key enforcement off): staff accounts rebuilt to allow the role
-- admin, keeping every account and every reference to it; the months a group stood completed.

CREATE TABLE staff_user_new (
  id TEXT PRIMARY KEY,
  full_name TEXT NOT NULL,
  username TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('manager', 'admin', 'accountant', 'receptionist')),
  permissions_override TEXT NOT NULL DEFAULT '{}',
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'disabled')),
  failed_attempts INTEGER NOT NULL DEFAULT 0,
  locked_until TEXT,
  last_login_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
INSERT INTO staff_user_new(id, full_name, username, password_hash, role, permissions_override, status,
                           failed_attempts, locked_until, last_login_at, created_at, updated_at)
  SELECT id, full_name, username, password_hash, role, permissions_override, status,
         failed_attempts, locked_until, last_login_at, created_at, updated_at
  FROM staff_user;
DROP TABLE staff_user;
ALTER TABLE staff_user_new RENAME TO staff_user;

CREATE TABLE group_pause (
  id TEXT PRIMARY KEY,
  group_id TEXT NOT NULL REFERENCES class_group(id),
  from_date TEXT NOT NULL,
  to_date TEXT NOT NULL CHECK (to_date >= from_date),
  reason TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX group_pause_group ON group_pause(group_id);

CREATE TRIGGER group_pause_immutable BEFORE UPDATE ON group_pause
BEGIN
  SELECT RAISE(ABORT, 'group pauses are append-only');
END;

CREATE TRIGGER group_pause_no_delete BEFORE DELETE ON group_pause
BEGIN
  SELECT RAISE(ABORT, 'group pauses are append-only');
END;
