-- Category names and codes of the four sites, one row per
-- (site, main category, sub category). The id orders the rows as the
-- category lists show them.
CREATE TABLE site_cate_list (
    id INTEGER PRIMARY KEY,
    site TEXT NOT NULL,
    main_cate TEXT NOT NULL,
    main_cate_code TEXT NOT NULL,
    sub_cate TEXT NOT NULL,
    sub_cate_code TEXT NOT NULL
);
CREATE INDEX site_cate_list_site_main ON site_cate_list (site, main_cate);

-- Tarvex
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (1, 'Tarvex', '영화', '10', '액션', '1001');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (2, 'Tarvex', '영화', '10', '코미디', '1002');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (3, 'Tarvex', '영화', '10', '드라마', '1003');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (4, 'Tarvex', '영화', '10', '공포/스릴러', '1004');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (5, 'Tarvex', '영화', '10', 'SF/판타지', '1005');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (6, 'Tarvex', '영화', '10', '로맨스', '1006');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (7, 'Tarvex', '영화', '10', '애니메이션', '1007');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (8, 'Tarvex', '영화', '10', '한국영화', '1008');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (9, 'Tarvex', '드라마', '20', '한국드라마', '2001');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (10, 'Tarvex', '드라마', '20', '미국드라마', '2002');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (11, 'Tarvex', '드라마', '20', '일본드라마', '2003');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (12, 'Tarvex', '드라마', '20', '중국드라마', '2004');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (13, 'Tarvex', '방송', '30', '예능', '3001');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (14, 'Tarvex', '방송', '30', '다큐', '3002');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (15, 'Tarvex', '방송', '30', '시사/교양', '3003');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (16, 'Tarvex', '방송', '30', '스포츠', '3004');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (17, 'Tarvex', '애니', '40', '극장판', '4001');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (18, 'Tarvex', '애니', '40', 'TV애니', '4002');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (19, 'Tarvex', '애니', '40', '국내애니', '4003');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (20, 'Tarvex', '음악', '50', '가요', '5001');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (21, 'Tarvex', '음악', '50', '팝', '5002');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (22, 'Tarvex', '음악', '50', 'OST', '5003');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (23, 'Tarvex', '음악', '50', '클래식', '5004');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (24, 'Tarvex', '게임', '60', 'PC게임', '6001');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (25, 'Tarvex', '게임', '60', '콘솔게임', '6002');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (26, 'Tarvex', '게임', '60', '모바일게임', '6003');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (27, 'Tarvex', '도서', '70', '소설', '7001');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (28, 'Tarvex', '도서', '70', '만화', '7002');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (29, 'Tarvex', '도서', '70', '잡지', '7003');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (30, 'Tarvex', '교육', '80', '어학', '8001');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (31, 'Tarvex', '교육', '80', '자격증', '8002');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (32, 'Tarvex', '교육', '80', 'IT/프로그래밍', '8003');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (33, 'Tarvex', '유틸', '90', '그래픽', '9001');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (34, 'Tarvex', '유틸', '90', '문서', '9002');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (35, 'Tarvex', '유틸', '90', '시스템', '9003');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (36, 'Tarvex', '성인', '100', '성인영화', '10001');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (37, 'Tarvex', '성인', '100', '성인동영상', '10002');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (38, 'Tarvex', '성인', '100', '성인애니', '10003');

-- Morlith
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (39, 'Morlith', '영화', 'MV', '액션', 'MV01');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (40, 'Morlith', '영화', 'MV', '코미디', 'MV02');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (41, 'Morlith', '영화', 'MV', '드라마', 'MV03');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (42, 'Morlith', '영화', 'MV', '공포/스릴러', 'MV04');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (43, 'Morlith', '영화', 'MV', 'SF/판타지', 'MV05');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (44, 'Morlith', '영화', 'MV', '로맨스', 'MV06');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (45, 'Morlith', '영화', 'MV', '애니메이션', 'MV07');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (46, 'Morlith', '영화', 'MV', '한국영화', 'MV08');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (47, 'Morlith', '드라마', 'DR', '한국드라마', 'DR01');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (48, 'Morlith', '드라마', 'DR', '미국드라마', 'DR02');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (49, 'Morlith', '드라마', 'DR', '일본드라마', 'DR03');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (50, 'Morlith', '드라마', 'DR', '중국드라마', 'DR04');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (51, 'Morlith', '방송', 'TV', '예능', 'TV01');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (52, 'Morlith', '방송', 'TV', '다큐', 'TV02');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (53, 'Morlith', '방송', 'TV', '시사/교양', 'TV03');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (54, 'Morlith', '방송', 'TV', '스포츠', 'TV04');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (55, 'Morlith', '애니', 'AN', '극장판', 'AN01');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (56, 'Morlith', '애니', 'AN', 'TV애니', 'AN02');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (57, 'Morlith', '애니', 'AN', '국내애니', 'AN03');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (58, 'Morlith', '음악', 'MU', '가요', 'MU01');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (59, 'Morlith', '음악', 'MU', '팝', 'MU02');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (60, 'Morlith', '음악', 'MU', 'OST', 'MU03');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (61, 'Morlith', '음악', 'MU', '클래식', 'MU04');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (62, 'Morlith', '게임', 'GM', 'PC게임', 'GM01');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (63, 'Morlith', '게임', 'GM', '콘솔게임', 'GM02');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (64, 'Morlith', '게임', 'GM', '모바일게임', 'GM03');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (65, 'Morlith', '도서', 'BK', '소설', 'BK01');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (66, 'Morlith', '도서', 'BK', '만화', 'BK02');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (67, 'Morlith', '도서', 'BK', '잡지', 'BK03');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (68, 'Morlith', '교육', 'ED', '어학', 'ED01');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (69, 'Morlith', '교육', 'ED', '자격증', 'ED02');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (70, 'Morlith', '교육', 'ED', 'IT/프로그래밍', 'ED03');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (71, 'Morlith', '유틸', 'UT', '그래픽', 'UT01');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (72, 'Morlith', '유틸', 'UT', '문서', 'UT02');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (73, 'Morlith', '유틸', 'UT', '시스템', 'UT03');

-- Quenby
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (74, 'Quenby', '영화', '101', '액션', '10101');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (75, 'Quenby', '영화', '101', '코미디', '10102');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (76, 'Quenby', '영화', '101', '드라마', '10103');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (77, 'Quenby', '영화', '101', '공포/스릴러', '10104');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (78, 'Quenby', '영화', '101', 'SF/판타지', '10105');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (79, 'Quenby', '영화', '101', '로맨스', '10106');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (80, 'Quenby', '영화', '101', '애니메이션', '10107');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (81, 'Quenby', '영화', '101', '한국영화', '10108');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (82, 'Quenby', '드라마', '102', '한국드라마', '10201');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (83, 'Quenby', '드라마', '102', '미국드라마', '10202');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (84, 'Quenby', '드라마', '102', '일본드라마', '10203');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (85, 'Quenby', '드라마', '102', '중국드라마', '10204');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (86, 'Quenby', '방송', '103', '예능', '10301');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (87, 'Quenby', '방송', '103', '다큐', '10302');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (88, 'Quenby', '방송', '103', '시사/교양', '10303');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (89, 'Quenby', '방송', '103', '스포츠', '10304');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (90, 'Quenby', '애니', '104', '극장판', '10401');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (91, 'Quenby', '애니', '104', 'TV애니', '10402');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (92, 'Quenby', '애니', '104', '국내애니', '10403');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (93, 'Quenby', '음악', '105', '가요', '10501');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (94, 'Quenby', '음악', '105', '팝', '10502');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (95, 'Quenby', '음악', '105', 'OST', '10503');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (96, 'Quenby', '음악', '105', '클래식', '10504');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (97, 'Quenby', '게임', '106', 'PC게임', '10601');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (98, 'Quenby', '게임', '106', '콘솔게임', '10602');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (99, 'Quenby', '게임', '106', '모바일게임', '10603');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (100, 'Quenby', '도서', '107', '소설', '10701');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (101, 'Quenby', '도서', '107', '만화', '10702');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (102, 'Quenby', '도서', '107', '잡지', '10703');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (103, 'Quenby', '교육', '108', '어학', '10801');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (104, 'Quenby', '교육', '108', '자격증', '10802');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (105, 'Quenby', '교육', '108', 'IT/프로그래밍', '10803');

-- Zandora
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (106, 'Zandora', '영화', 'Z1', '액션', 'Z1_1');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (107, 'Zandora', '영화', 'Z1', '코미디', 'Z1_2');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (108, 'Zandora', '영화', 'Z1', '드라마', 'Z1_3');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (109, 'Zandora', '영화', 'Z1', '공포/스릴러', 'Z1_4');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (110, 'Zandora', '영화', 'Z1', 'SF/판타지', 'Z1_5');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (111, 'Zandora', '영화', 'Z1', '로맨스', 'Z1_6');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (112, 'Zandora', '영화', 'Z1', '애니메이션', 'Z1_7');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (113, 'Zandora', '영화', 'Z1', '한국영화', 'Z1_8');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (114, 'Zandora', '드라마', 'Z2', '한국드라마', 'Z2_1');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (115, 'Zandora', '드라마', 'Z2', '미국드라마', 'Z2_2');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (116, 'Zandora', '드라마', 'Z2', '일본드라마', 'Z2_3');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (117, 'Zandora', '드라마', 'Z2', '중국드라마', 'Z2_4');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (118, 'Zandora', '방송', 'Z3', '예능', 'Z3_1');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (119, 'Zandora', '방송', 'Z3', '다큐', 'Z3_2');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (120, 'Zandora', '방송', 'Z3', '시사/교양', 'Z3_3');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (121, 'Zandora', '방송', 'Z3', '스포츠', 'Z3_4');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (122, 'Zandora', '애니', 'Z4', '극장판', 'Z4_1');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (123, 'Zandora', '애니', 'Z4', 'TV애니', 'Z4_2');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (124, 'Zandora', '애니', 'Z4', '국내애니', 'Z4_3');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (125, 'Zandora', '음악', 'Z5', '가요', 'Z5_1');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (126, 'Zandora', '음악', 'Z5', '팝', 'Z5_2');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (127, 'Zandora', '음악', 'Z5', 'OST', 'Z5_3');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (128, 'Zandora', '음악', 'Z5', '클래식', 'Z5_4');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (129, 'Zandora', '게임', 'Z6', 'PC게임', 'Z6_1');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (130, 'Zandora', '게임', 'Z6', '콘솔게임', 'Z6_2');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (131, 'Zandora', '게임', 'Z6', '모바일게임', 'Z6_3');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (132, 'Zandora', '도서', 'Z7', '소설', 'Z7_1');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (133, 'Zandora', '도서', 'Z7', '만화', 'Z7_2');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (134, 'Zandora', '도서', 'Z7', '잡지', 'Z7_3');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (135, 'Zandora', '교육', 'Z8', '어학', 'Z8_1');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (136, 'Zandora', '교육', 'Z8', '자격증', 'Z8_2');
INSERT INTO site_cate_list (id, site, main_cate, main_cate_code, sub_cate, sub_cate_code) VALUES (137, 'Zandora', '교육', 'Z8', 'IT/프로그래밍', 'Z8_3');
