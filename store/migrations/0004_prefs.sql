-- Step 4, prefs: centre-wide display preferences, one row per key (the value is JSON text).

CREATE TABLE pref (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
