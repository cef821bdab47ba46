// The ids of the module's resources and of their dialogs' controls, shared by
// the resource script (vora.rc) and the module's code.
#pragma once

// dialog templates
#define IDD_BUILDING_LIST 105
#define IDD_PROJECT_INFO 107
#define IDD_INPUT_NAME 111

// controls of the building outline list (105)
#define IDC_BUILDING_LIST 1001
#define IDC_AUTO_IDENTIFY 1016
#define IDC_PICK_BUILDING 1006
#define IDC_PICK_BASEMENT 1018
#define IDC_REMOVE_BUILDING 1007
#define IDC_SAVE_BUILDINGS 1008

// controls of the project information dialog (107)
#define IDC_PROJECT_CODE_LABEL 1002
#define IDC_PROJECT_CODE 1003
#define IDC_PROJECT_NAME 1004
#define IDC_BOUNDARY_LIST 1011
#define IDC_IDENTIFY_BOUNDARIES 1017
#define IDC_PICK_BOUNDARY 1010
#define IDC_REMOVE_BOUNDARY 1019

// locate, in both lists
#define IDC_LOCATE 1014

// the name input dialog (111)
#define IDC_NAME 1013
