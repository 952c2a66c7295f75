-- Step 15, student_search: the student search's index. Each student's text (the folded name, the
-- name with a mark around each character, the phone and the number, made by the connection's
-- function student_search_text) is kept as its trigrams, without the text itself or positions:
-- a search reads the students holding every trigram of what was typed, newest first, and checks
-- each one by the search's rule, instead of reading every student. Students are written once, so
-- a row is only ever added.
CREATE VIRTUAL TABLE student_search USING fts5(
  text, content = '', tokenize = 'trigram case_sensitive 1', detail = none, columnsize = 0);

INSERT INTO student_search(rowid, text)
  SELECT student_no, student_search_text(full_name, phone, student_no) FROM student;

CREATE TRIGGER student_search_add AFTER INSERT ON student BEGIN
  INSERT INTO student_search(rowid, text)
    VALUES (NEW.student_no, student_search_text(NEW.full_name, NEW.phone, NEW.student_no));
END;
