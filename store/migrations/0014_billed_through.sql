-- The month up to which a monthly enrolment's months are billed, whether a charge was written or
-- not: a month that cost nothing (a free group, a first month prorated to nothing) writes no
-- charge, yet must never be billed later at another price. The enrolment commit sets it to the
-- first month and the monthly job moves it over the months it settles at a price of 0.
ALTER TABLE enrollment ADD COLUMN billed_through_month TEXT;

-- A stored monthly enrolment had its first month settled by its commit, with a charge or, when
-- that month cost nothing, without one; its charged months run on from there.
UPDATE enrollment
SET billed_through_month = max(
  substr(enrolled_on, 1, 7),
  coalesce((SELECT max(c.period_month) FROM charge c
            WHERE c.enrollment_id = enrollment.id AND c.kind = 'monthly'), ''))
WHERE pricing_type = 'monthly';
