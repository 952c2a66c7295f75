-- Step 18, student_search_guard: the search index (step 15) is a contentless FTS5 table. It keeps
-- no copy of the text it indexed and only an insert adds to it, so a changed name, phone or number,
-- or a removed student, would leave the old trigrams behind: the search would miss the new text or
-- still find the old one. These triggers refuse both, so that assumption fails loudly; a change to
-- the search text or to these rules comes with a step that rebuilds the index.
CREATE TRIGGER student_search_text_fixed BEFORE UPDATE OF full_name, phone, student_no ON student
BEGIN
  SELECT RAISE(ABORT, 'a student''s name, phone and number are never changed');
END;

CREATE TRIGGER student_no_delete BEFORE DELETE ON student
BEGIN
  SELECT RAISE(ABORT, 'students are never deleted');
END;
