-- The sample form's database: the security tables as the core's schema helper makes them,
-- and a few rows to look at. sqlite3 orders.db < orders.sql
CREATE TABLE IF NOT EXISTS "Users" (
         ID INTEGER PRIMARY KEY,
         UserName TEXT NOT NULL UNIQUE,
         FullName TEXT,
         Password TEXT,
         AccessCount INTEGER NOT NULL DEFAULT 0,
         CreatedDate DATE,
         CreatedTime TIME,
         Enabled BOOLEAN NOT NULL DEFAULT 1,
         LastAccess DATE,
         LastAccessTime TIME);
CREATE TABLE IF NOT EXISTS "UserPermissions" (
         ID INTEGER PRIMARY KEY,
         UserName TEXT NOT NULL,
         Permission TEXT NOT NULL,
         UNIQUE (UserName, Permission));
CREATE TABLE IF NOT EXISTS "Groups" (
         ID INTEGER PRIMARY KEY,
         GroupName TEXT NOT NULL UNIQUE,
         Description TEXT);
CREATE TABLE IF NOT EXISTS "GroupPermissions" (
         ID INTEGER PRIMARY KEY,
         GroupName TEXT NOT NULL,
         Permission TEXT NOT NULL,
         UNIQUE (GroupName, Permission));
CREATE TABLE IF NOT EXISTS "GroupMembership" (
         ID INTEGER PRIMARY KEY,
         UserName TEXT NOT NULL,
         GroupName TEXT NOT NULL,
         UNIQUE (UserName, GroupName));
CREATE TABLE IF NOT EXISTS "Permissions" (
         ID INTEGER PRIMARY KEY,
         Permission TEXT NOT NULL UNIQUE,
         Item TEXT,
         Action INTEGER,
         FormName TEXT);
CREATE TABLE IF NOT EXISTS "SignInThrottle" (
         Subject TEXT PRIMARY KEY,
         Failures INTEGER NOT NULL,
         LastFailure INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS "SignInThrottleByLast" ON "SignInThrottle" (LastFailure);
CREATE TABLE IF NOT EXISTS "AuditTrail" (
         "ID" INTEGER PRIMARY KEY,
         "At" INTEGER NOT NULL,
         "UserName" TEXT NOT NULL,
         "ClientAddress" TEXT NOT NULL,
         "Action" TEXT NOT NULL,
         "Object" TEXT NOT NULL,
         "Before" TEXT NOT NULL,
         "After" TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS "AuditPending" (
         "ID" INTEGER PRIMARY KEY,
         "At" INTEGER NOT NULL,
         "UserName" TEXT NOT NULL,
         "ClientAddress" TEXT NOT NULL,
         "Action" TEXT NOT NULL,
         "Object" TEXT NOT NULL,
         "Before" TEXT NOT NULL,
         "After" TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS "AuditTrailByUser" ON "AuditTrail" ("UserName");
CREATE INDEX IF NOT EXISTS "AuditTrailByAction" ON "AuditTrail" ("Action");
ALTER TABLE "Users" ADD COLUMN TotpSecret TEXT;
ALTER TABLE "Users" ADD COLUMN TotpLastStep INTEGER;
CREATE TABLE IF NOT EXISTS "RecoveryCodes" (
         ID INTEGER PRIMARY KEY,
         UserName TEXT NOT NULL,
         CodeHash TEXT NOT NULL UNIQUE);
CREATE INDEX IF NOT EXISTS "RecoveryCodesByUser" ON "RecoveryCodes" (UserName);
INSERT INTO "Users" (UserName, FullName) VALUES ('alice', 'Alice Example');
INSERT INTO "Groups" (GroupName, Description) VALUES ('Clerks', 'Order clerks');
INSERT INTO "GroupMembership" (UserName, GroupName) VALUES ('alice', 'Clerks');
INSERT INTO "Permissions" (Permission) VALUES ('ViewOrders');
INSERT INTO "GroupPermissions" (GroupName, Permission) VALUES ('Clerks', 'ViewOrders');
