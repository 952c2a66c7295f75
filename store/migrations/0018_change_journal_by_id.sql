-- Step 18, change_journal_by_id: the change journal's index on the record changed leads with the
-- record's id. Ids are made in increasing order, so the rows of a new record now land at the index's
-- end, all of one write's new records on one leaf; led by the kind of record, each write added a
-- row at the end of each kind's range in the middle of the index, a leaf for each kind (and a
-- rebalance of its neighbours whenever that leaf was full). A lookup of one record's changes gives
-- both columns and is served as before.
DROP INDEX change_journal_entity;
CREATE INDEX change_journal_entity ON change_journal(entity_id, entity);
