-- The Tavermoss database. Every table, generator, key, constraint and index the
-- application expects; run once against a new, empty UTF8 database.
-- Widths are chosen for real content: a column far wider than its values costs
-- time on every read and write. Multi-line free text is a text blob.

create generator v_id;
create generator o_id;
create generator ol_id;
create generator i_id;
create generator il_id;
create generator ac_id;
create generator jc_id;
create generator vr_id;
create generator u_id;
create generator r_id;
create generator p_id;
create generator eb_id;
create generator op_id;
create generator s_id;
create generator purchase_no;

create table dual (
    d_dummy integer
);

create table sites (
    s_id integer not null,
    s_name varchar(50),
    s_desc varchar(250),
    s_contact_name varchar(60),
    s_contact_phone varchar(30),
    s_contact_fax varchar(30),
    s_contact_email varchar(100),
    s_contact_address blob sub_type text,
    s_user_id integer,
    s_date timestamp,
    constraint pk_sites primary key (s_id)
);

create table roles (
    r_id integer not null,
    r_name varchar(50),
    r_desc varchar(250),
    r_date timestamp,
    r_user_id integer,
    constraint pk_roles primary key (r_id)
);

create table users (
    u_id integer not null,
    u_role_id integer,
    u_name varchar(60),
    u_user_name varchar(30),
    u_password varchar(128),
    u_date timestamp,
    u_authorisation_level double precision,
    u_user_id integer,
    u_email varchar(100),
    u_site_id integer,
    constraint pk_users primary key (u_id),
    constraint uq_users_user_name unique (u_user_name),
    constraint fk_users_role foreign key (u_role_id) references roles (r_id),
    constraint fk_users_site foreign key (u_site_id) references sites (s_id)
);

create table permissions (
    p_id integer not null,
    p_role_id integer,
    p_name varchar(40),
    p_action_name varchar(40),
    p_can_view varchar(1),
    p_can_insert varchar(1),
    p_can_update varchar(1),
    p_can_delete varchar(1),
    p_can_authorise varchar(1),
    p_date timestamp,
    p_user_id integer,
    constraint pk_permissions primary key (p_id),
    constraint uq_permissions_role_name unique (p_role_id, p_name),
    constraint fk_permissions_role foreign key (p_role_id) references roles (r_id)
);

create table vendors (
    v_id integer not null,
    v_name varchar(50),
    v_address blob sub_type text,
    v_phone1 varchar(30),
    v_phone2 varchar(30),
    v_fax1 varchar(30),
    v_fax2 varchar(30),
    v_contact_name1 varchar(60),
    v_contact_name2 varchar(60),
    v_cfacs_code varchar(20),
    v_date timestamp,
    v_user_id integer,
    constraint pk_vendors primary key (v_id)
);

create table order_people (
    op_id integer not null,
    op_name varchar(60),
    op_date timestamp,
    op_user_id integer,
    constraint pk_order_people primary key (op_id)
);

create table account_codes (
    ac_id integer not null,
    ac_code varchar(15),
    ac_desc varchar(250),
    ac_date timestamp,
    ac_user_id integer,
    constraint pk_account_codes primary key (ac_id),
    constraint uq_account_codes_code unique (ac_code)
);

create table job_codes (
    jc_id integer not null,
    jc_code varchar(15),
    jc_desc varchar(250),
    jc_date timestamp,
    jc_user_id integer,
    constraint pk_job_codes primary key (jc_id),
    constraint uq_job_codes_code unique (jc_code)
);

create table vat_rate (
    vr_id integer not null,
    vr_code varchar(15),
    vr_desc varchar(250),
    vr_rate double precision,
    vr_date timestamp,
    vr_user_id integer,
    constraint pk_vat_rate primary key (vr_id),
    constraint uq_vat_rate_code unique (vr_code)
);

create table orders (
    o_id integer not null,
    o_vendor_id integer,
    o_date timestamp,
    o_number integer,
    o_order_number varchar(30),
    o_vendor_ref varchar(50),
    o_total_amt double precision,
    o_vat_rate double precision,
    o_vat_amount double precision,
    o_order_date timestamp,
    o_ordered_by integer,
    o_requisition_number varchar(30),
    o_invoiced varchar(1),
    o_partial varchar(1),
    o_date_invoice timestamp,
    o_tel_no varchar(30),
    o_printed varchar(1),
    o_printed_date timestamp,
    o_authorised varchar(1),
    o_authorise_date timestamp,
    o_authorised_user_id integer,
    o_user_id integer,
    constraint pk_orders primary key (o_id),
    constraint fk_orders_vendor foreign key (o_vendor_id) references vendors (v_id),
    constraint fk_orders_person foreign key (o_ordered_by) references order_people (op_id),
    constraint fk_orders_authoriser foreign key (o_authorised_user_id) references users (u_id),
    constraint fk_orders_creator foreign key (o_user_id) references users (u_id)
);

create table order_lines (
    ol_id integer not null,
    ol_order_id integer,
    ol_account_code_id integer,
    ol_job_code_id integer,
    ol_item_desc blob sub_type text,
    ol_item_code varchar(80),
    ol_unit_price double precision,
    ol_quantity double precision,
    ol_price double precision,
    ol_notes blob sub_type text,
    ol_line_order integer,
    ol_date timestamp,
    ol_hold varchar(15),
    ol_hold2 varchar(15),
    ol_user_id integer,
    constraint pk_order_lines primary key (ol_id),
    constraint fk_order_lines_order foreign key (ol_order_id) references orders (o_id),
    constraint fk_order_lines_account foreign key (ol_account_code_id)
        references account_codes (ac_id),
    constraint fk_order_lines_job foreign key (ol_job_code_id) references job_codes (jc_id)
);

create table export_batches (
    eb_id integer not null,
    eb_number varchar(20) not null,
    eb_date timestamp,
    eb_user_id integer,
    eb_no_invoices integer,
    eb_net_total double precision,
    eb_vat_total double precision,
    eb_exported varchar(1),
    eb_date_exported timestamp,
    eb_cfacs_ref varchar(30),
    constraint pk_export_batches primary key (eb_id),
    constraint uq_export_batches_number unique (eb_number)
);

create table invoices (
    i_id integer not null,
    i_order_id integer,
    i_vendor_id integer,
    i_date timestamp,
    i_invoice_number varchar(30),
    i_received_date timestamp,
    i_pay_date timestamp,
    i_gross_total double precision,
    i_net_total double precision,
    i_vat_total double precision,
    i_vat_rate double precision,
    i_export_batch varchar(20),
    i_exported_date timestamp,
    i_user_id integer,
    constraint pk_invoices primary key (i_id),
    constraint uq_invoices_vendor_number unique (i_vendor_id, i_invoice_number),
    constraint fk_invoices_order foreign key (i_order_id) references orders (o_id),
    constraint fk_invoices_vendor foreign key (i_vendor_id) references vendors (v_id),
    constraint fk_invoices_batch foreign key (i_export_batch)
        references export_batches (eb_number)
);

create table invoice_lines (
    il_id integer not null,
    il_invoice_id integer,
    il_vate_rate_id integer,
    il_account_code_id integer,
    il_job_code_id integer,
    il_desc blob sub_type text,
    il_item_code varchar(80),
    il_amount double precision,
    il_date timestamp,
    il_hold varchar(15),
    il_hold2 varchar(15),
    il_hold3 varchar(15),
    il_user_id integer,
    constraint pk_invoice_lines primary key (il_id),
    constraint fk_invoice_lines_invoice foreign key (il_invoice_id) references invoices (i_id),
    constraint fk_invoice_lines_vat foreign key (il_vate_rate_id) references vat_rate (vr_id),
    constraint fk_invoice_lines_account foreign key (il_account_code_id)
        references account_codes (ac_id),
    constraint fk_invoice_lines_job foreign key (il_job_code_id) references job_codes (jc_id)
);

create table setup (
    s_name varchar(50) not null,
    s_param varchar(254),
    constraint pk_setup primary key (s_name)
);

create table reports (
    report_name varchar(60) not null,
    template blob sub_type binary,
    constraint pk_reports primary key (report_name)
);

-- Every copy of an order that was printed or written to a PDF file; copy 1 is the
-- original. Kept when the order is deleted: it tells what the vendor was sent.
create table order_prints (
    opr_order_id integer not null,
    opr_copy integer not null,
    opr_date timestamp not null,
    opr_user_id integer,
    opr_how varchar(10) not null,
    opr_where varchar(400),
    constraint pk_order_prints primary key (opr_order_id, opr_copy)
);

-- Lookups, searches and lists filter or sort on these.
create index ix_vendors_name on vendors (v_name);
create index ix_vendors_cfacs on vendors (v_cfacs_code);
create index ix_orders_number on orders (o_order_number);
create index ix_orders_requisition on orders (o_requisition_number);
create index ix_orders_order_date on orders (o_order_date);
create index ix_orders_date on orders (o_date);
create index ix_orders_authorised on orders (o_authorised);
create index ix_orders_printed on orders (o_printed);
create index ix_orders_invoiced on orders (o_invoiced);
create index ix_order_lines_item_code on order_lines (ol_item_code);
create index ix_invoices_number on invoices (i_invoice_number);
create index ix_invoices_received on invoices (i_received_date);
create index ix_account_codes_code on account_codes (ac_code);
create index ix_job_codes_code on job_codes (jc_code);
create index ix_vat_rate_code on vat_rate (vr_code);
create index ix_users_user_name on users (u_user_name);
create index ix_users_name on users (u_name);
create index ix_roles_name on roles (r_name);
create index ix_order_people_name on order_people (op_name);
create index ix_sites_name on sites (s_name);

-- Initial content: the one row of dual, and an Administrator role holding every
-- right on every command. The Super user is added by the tool that creates the
-- database, with the installation's own initial password.
insert into dual (d_dummy) values (1);

insert into roles (r_id, r_name, r_desc, r_date, r_user_id)
values (gen_id(r_id, 1), 'Administrator', 'Full access to every part of the system',
        current_timestamp, null);

insert into permissions (p_id, p_role_id, p_name, p_can_view, p_can_insert, p_can_update,
                         p_can_delete, p_date)
select gen_id(p_id, 1), r.r_id, trim(c.name), 'T', 'T', 'T', 'T', current_timestamp
from roles r
cross join (
    select 'obPOP' as name from rdb$database union all
    select 'obInvoice' from rdb$database union all
    select 'obVendors' from rdb$database union all
    select 'obJobCodes' from rdb$database union all
    select 'obAccountCodes' from rdb$database union all
    select 'obReprint' from rdb$database union all
    select 'obVatRate' from rdb$database union all
    select 'obSearchPO' from rdb$database union all
    select 'obSearchInvoice' from rdb$database union all
    select 'obSetup' from rdb$database union all
    select 'obUsers' from rdb$database union all
    select 'obRoles' from rdb$database union all
    select 'obAuthorise' from rdb$database union all
    select 'opReports' from rdb$database union all
    select 'obImportVen' from rdb$database union all
    select 'obExportBatch' from rdb$database union all
    select 'obInvSummary' from rdb$database
) c
where r.r_name = 'Administrator';
