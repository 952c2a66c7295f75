-- Each student's advance credit is the sum of the student's lines on 2200. This index holds
-- exactly those lines with the amounts, in student order, so one student's credit or every
-- student's at once is read from it alone, not from the account's whole history of lines.
CREATE INDEX journal_line_student_credit ON journal_line(student_id, credit_dh, debit_dh)
  WHERE account_code = 2200;
