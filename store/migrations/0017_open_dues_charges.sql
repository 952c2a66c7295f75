-- Step 17, open_dues_charges: what the dashboard and the unpaid months read of each instalment's
-- charge is kept beside its paid amount: the charge's kind and month, its enrolment's group and
-- the instalment's own label. Those rows never change once written (an enrolment keeps its group,
-- a charge and an instalment are append-only), so the start trigger fills them once; the open
-- instalments' index carries them, and those reads take every figure from the index instead of
-- reaching each row's instalment, charge and enrolment. The index keeps its earlier columns first,
-- the instalment's id next, so every reader sees the open instalments in the order it did.
ALTER TABLE installment_paid ADD COLUMN charge_kind TEXT;
ALTER TABLE installment_paid ADD COLUMN period_month TEXT;
ALTER TABLE installment_paid ADD COLUMN group_id TEXT;
ALTER TABLE installment_paid ADD COLUMN label_ar TEXT;

UPDATE installment_paid
SET (charge_kind, period_month, group_id, label_ar) =
    (SELECT c.kind, c.period_month, e.group_id, i.label_ar
     FROM installment i LEFT JOIN charge c ON c.id = i.charge_id LEFT JOIN enrollment e ON e.id = c.enrollment_id
     WHERE i.id = installment_paid.installment_id);

DROP INDEX installment_paid_open;
CREATE INDEX installment_paid_open ON installment_paid(student_id, due_date, amount_dh, paid_dh, installment_id,
                                                       charge_kind, period_month, group_id, label_ar)
  WHERE amount_dh > paid_dh;

DROP TRIGGER installment_paid_start;
CREATE TRIGGER installment_paid_start AFTER INSERT ON installment
BEGIN
  INSERT INTO installment_paid(installment_id, student_id, due_date, amount_dh, paid_dh, charge_kind, period_month,
                               group_id, label_ar)
  VALUES (NEW.id, NEW.student_id, NEW.due_date, NEW.amount_dh, 0,
          (SELECT kind FROM charge WHERE id = NEW.charge_id),
          (SELECT period_month FROM charge WHERE id = NEW.charge_id),
          (SELECT e.group_id FROM charge c JOIN enrollment e ON e.id = c.enrollment_id WHERE c.id = NEW.charge_id),
          NEW.label_ar);
END;
